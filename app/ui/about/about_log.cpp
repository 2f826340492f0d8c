/*
 * Holds the log target in a function-local static, created on first use, so start-up order does
 * not matter.
 */
#include "ui/about/about_log.h"

#include <QDebug>

namespace {
std::function<void(const QString&)>& sink() {
  static std::function<void(const QString&)> s;
  return s;
}
}  // namespace

void aboutLog(const QString& line) {
  if (sink())
    sink()(line);
  else
    qDebug().noquote() << line;
}

void setAboutLogSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

// Stands in for the system's link handlers: records every address handed to it.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit UrlRecorder(QStringList schemes) : _schemes(std::move(schemes)) {
    for (const QString& s : _schemes) QDesktopServices::setUrlHandler(s, this, "handle");
  }
  ~UrlRecorder() override {
    for (const QString& s : _schemes) QDesktopServices::unsetUrlHandler(s);
  }

  QList<QUrl> seen;

 public slots:
  void handle(const QUrl& url) { seen.append(url); }

 private:
  QStringList _schemes;
};

/*
 * Refuses an invalid address, then asks the replacement opener if one is set, otherwise the
 * desktop; that opener is one process-wide function.
 */
#include "ui/cloud/open_external_link.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl&)>& opener() {
  static std::function<bool(const QUrl&)> f;
  return f;
}
}  // namespace

bool openExternalLink(const QUrl& address) {
  if (!address.isValid()) return false;
  if (opener()) return opener()(address);
  return QDesktopServices::openUrl(address);
}

void setExternalLinkOpenerForTesting(std::function<bool(const QUrl&)> f) { opener() = std::move(f); }

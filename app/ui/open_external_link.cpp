#include "ui/open_external_link.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<bool(const QUrl&)>& testOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

QUrl allowedUrl(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return {};
  const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
  if (scheme == QLatin1String("https")) {
    if (url.host().isEmpty()) return {};
    return url;
  }
  if (scheme == QLatin1String("mailto")) {
    if (url.path().trimmed().isEmpty()) return {};
    return url;
  }
  return {};
}

}  // namespace

bool isOpenableExternalLink(const QString& address) { return !allowedUrl(address).isEmpty(); }

QCoro::Task<bool> openExternalLink(QString address) {
  // Tests of callers point the service at a loopback http address: their opener stands in
  // for the whole step, the address rules are tested on their own.
  if (testOpener()) co_return testOpener()(QUrl(address));
  const QUrl url = allowedUrl(address);
  if (url.isEmpty()) {
    qDebug().noquote() << "[链接] 不打开此类地址:" << QUrl(address).scheme().left(40);
    co_return false;
  }
  co_return QDesktopServices::openUrl(url);
}

void setExternalLinkOpenerForTesting(std::function<bool(const QUrl&)> opener) {
  testOpener() = std::move(opener);
}

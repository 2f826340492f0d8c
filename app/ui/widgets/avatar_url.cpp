/*
 * Builds a picture address or returns none. The two-argument form picks the base, the override
 * before the service's, and hands over to the three-argument form, which trims trailing slashes,
 * checks the base, encodes the id and parses the result.
 */
#include "ui/widgets/avatar_url.h"

#include <QHostAddress>

#include "data/cloud.h"

namespace {
bool allowedBase(const QUrl& base) {
  if (!base.isValid() || base.host().isEmpty()) return false;
  if (base.scheme() == QLatin1String("https")) return true;
  if (base.scheme() != QLatin1String("http")) return false;
  if (base.host() == QLatin1String("localhost")) return true;
  const QHostAddress host(base.host());
  return !host.isNull() && host.isLoopback();
}
}  // namespace

std::optional<QString>& baseOverride() {
  static std::optional<QString> base;
  return base;
}

void setAvatarBaseOverride(std::optional<QString> base) { baseOverride() = std::move(base); }

std::optional<QUrl> avatarUrl(const QString& userId, int avatarVersion) {
  return avatarUrl(userId, avatarVersion, baseOverride().value_or(CloudApi::baseUrl()));
}

std::optional<QUrl> avatarUrl(const QString& userId, int avatarVersion, const QString& baseUrl) {
  if (avatarVersion <= 0 || userId.isEmpty()) return std::nullopt;
  QString base = baseUrl;
  while (base.endsWith(u'/')) base.chop(1);
  if (!allowedBase(QUrl(base))) return std::nullopt;
  // The id is one path segment whatever it holds: "/", "?", "#" and ".." are encoded.
  const QByteArray segment = QUrl::toPercentEncoding(userId);
  // With id "a/b" and version 3 the path ends in /v1/avatar/a%2Fb?v=3. A new version changes the
  // address, so a copy cached under the old one is not reused.
  const QString text = base + QStringLiteral("/v1/avatar/") + QString::fromLatin1(segment) +
                       QStringLiteral("?v=") + QString::number(avatarVersion);
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

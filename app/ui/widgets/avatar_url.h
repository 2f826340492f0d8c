// The address of an account's uploaded picture: base + "/v1/avatar/" + id + "?v=" + version,
// the id percent-encoded as one path segment. None when the version is not above 0, the id
// is empty, or the base is not https (plain http only to a loopback host, which tests use).
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

std::optional<QUrl> avatarUrl(const QString& userId, int avatarVersion);
std::optional<QUrl> avatarUrl(const QString& userId, int avatarVersion, const QString& baseUrl);

// The base the one-argument form uses: the cloud service's, unless a test sets another
// (a loopback fake service). None restores the service's.
void setAvatarBaseOverride(std::optional<QString> base);

// The cloud client: one static operation per endpoint of the service, each answering a
// CloudResult; network failures never throw.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/models.h"

// The decoded answer of one call. Success means no error; status 0 when the service could
// not be reached or the request timed out.
struct CloudResult {
  std::shared_ptr<const void> dataHolder{};  // opaque: read through the accessors below
  std::optional<QString> error{};
  int status = 0;

  bool ok() const { return !error.has_value(); }
};

// The answer of re-sending every day: the message to show and whether it worked.
struct ResendResult {
  QString message{};
  bool ok = false;
};

class CloudApi {
 public:
  // The service origin (https). Tests may replace it with a loopback address only.
  static QString baseUrl();

  // A random version-4 UUID: 36 characters, lower-case hexadecimal, from a secure source.
  static QString generateDeviceId();

  // Run, at most once at a time and with errors swallowed, when a call other than the
  // sign-in calls is answered 401. Installed once by start-up.
  static std::function<QCoro::Task<void>()> onAuthExpired;
};

// Cloud switch on and a token present.
bool cloudActive(const AppConfig& config);
// A token present.
bool isSignedIn(const AppConfig& config);

// Pins the machine's time zone (TZ) for the life of the object and puts the previous
// setting back when it ends, also when the test fails with an exception.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) _old = old;
    qputenv("TZ", QByteArray(zone));
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (_old) {
      qputenv("TZ", QByteArray(_old->c_str()));
    } else {
      qunsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> _old;
};

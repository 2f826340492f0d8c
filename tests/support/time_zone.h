// The machine's time zone in tests: local wall times in it, and pinning it for a while.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// A local wall time in the current zone (TZ); -1 minutes and the like normalise.
inline std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A wall time at UTC+8 (Asia/Shanghai), whatever the current zone.
inline std::chrono::system_clock::time_point shanghai(int y, int m, int d, int h, int min = 0) {
  const QDateTime t(QDate(y, m, d), QTime(h, min), QTimeZone("Asia/Shanghai"));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// Pins the time zone for the life of the object and puts the previous setting back when it
// ends, also when the test fails with an exception.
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

// A point in time as the data files keep it: ISO-8601 text in the machine's local time
// without a zone designator, or in UTC ending in "Z" when it was read that way.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

struct DateTime {
  using Micros = std::chrono::sys_time<std::chrono::microseconds>;

  Micros instant{};
  bool isUtc = false;  // written in UTC with "Z" rather than as local time

  // The current time, held as local time.
  static DateTime now();
  static DateTime local(std::chrono::system_clock::time_point t);
  static DateTime utc(std::chrono::system_clock::time_point t);

  // 2024-05-01T08:30:05.123, with three more digits when the microseconds are not zero
  // and a final "Z" for a UTC time.
  std::string toIso8601() const;

  // Reads YYYY-MM-DD or YYYYMMDD, optionally followed by "T" or " " and hh, hh:mm,
  // hh:mm:ss or hhmmss with an optional fraction (more than six digits are cut), then an
  // optional "Z" or ±hh[[:]mm]. A zone makes a UTC time, no zone a local one. Anything
  // else, or a field out of range, gives none.
  static std::optional<DateTime> parseIso8601(std::string_view text);

  bool operator==(const DateTime&) const = default;
};

// The calendar fields of an instant in the machine's local time zone.
std::tm localCalendar(std::chrono::system_clock::time_point t);

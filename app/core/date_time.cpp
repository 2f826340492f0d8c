/*
 * Converts between instants in microseconds, calendar fields and ISO-8601 text. Reading runs
 * parseDate, parseTime and parseZone over one shared position, each starting where the last
 * stopped, and checks the ranges of the date and the time of day only once all fields are in.
 * Writing goes through fieldsOf, and in both directions the UTC flag decides whether chrono's
 * calendar or the platform's local zone does the conversion.
 */
#include "core/date_time.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/platform.h"

namespace {

using namespace std::chrono;

// Microseconds since the epoch hold about 292 000 years either way: a date-time text
// beyond this is read as no date-time, never as another one.
constexpr int kYearLimit = 290000;

// The defaults stand for whatever a text leaves out, so a date alone becomes midnight at its
// start.
struct Fields {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int64_t micros = 0;
};

Fields fieldsOf(DateTime::Micros t, bool utc) {
  // Floor rather than truncation keeps the fraction from 0 to 999999 before 1970 as well: one
  // microsecond before the epoch is second -1 with 999999 microseconds.
  const auto secs = floor<seconds>(t);
  Fields f;
  f.micros = (t - secs).count();
  if (utc) {
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    f.year = int(ymd.year());
    f.month = int(unsigned(ymd.month()));
    f.day = int(unsigned(ymd.day()));
    f.hour = int(hms.hours().count());
    f.minute = int(hms.minutes().count());
    f.second = int(hms.seconds().count());
  } else {
    // Straight from the seconds: a clock time point could not hold every instant.
    const std::tm tm = platform::localCalendar(std::time_t(secs.time_since_epoch().count()));
    // std::tm counts years from 1900 and months from 0; parseIso8601 undoes both shifts on the way
    // back.
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon + 1;
    f.day = tm.tm_mday;
    f.hour = tm.tm_hour;
    f.minute = tm.tm_min;
    f.second = tm.tm_sec;
  }
  return f;
}

// Parses exactly `count` digits at pos.
bool digits(std::string_view s, size_t& pos, size_t count, int& out) {
  // On failure neither pos nor out has been changed, since both are set only after the last digit
  // has passed.
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  pos += count;
  out = v;
  return true;
}

bool at(std::string_view s, size_t pos, char c) { return pos < s.size() && s[pos] == c; }

// The date at p: a 4-digit year, or a sign and 6 digits; dashes or none.
bool parseDate(std::string_view s, size_t& p, Fields& f) {
  if (at(s, p, '+') || at(s, p, '-')) {
    const bool neg = s[p] == '-';
    ++p;
    if (!digits(s, p, 6, f.year)) return false;
    if (neg) f.year = -f.year;
  } else if (!digits(s, p, 4, f.year)) {
    return false;
  }
  // The first separator settles the form for the whole date: after "2024-05" a second dash is
  // required, while "20240501" must have none.
  const bool dashed = at(s, p, '-');
  if (dashed) ++p;
  if (!digits(s, p, 2, f.month)) return false;
  if (dashed) {
    if (!at(s, p, '-')) return false;
    ++p;
  }
  return digits(s, p, 2, f.day);
}

// The fraction of a second after its '.' or ',': microseconds, further digits dropped.
bool parseFraction(std::string_view s, size_t& p, Fields& f) {
  size_t count = 0;
  int64_t micros = 0;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
    // Digits past the sixth are stepped over but not added, so a long fraction cannot overflow
    // micros.
    if (count < 6) micros = micros * 10 + (s[p] - '0');
    ++count;
    ++p;
  }
  if (count == 0) return false;
  // Scales a short fraction up to microseconds: ".5" is read as 5 and becomes 500000.
  for (size_t i = count; i < 6; ++i) micros *= 10;
  f.micros = micros;
  return true;
}

// The time of day after the 'T': hours, then optional minutes, seconds and a fraction,
// with colons throughout or none.
bool parseTime(std::string_view s, size_t& p, Fields& f) {
  if (!digits(s, p, 2, f.hour)) return false;
  const bool colon = at(s, p, ':');
  // Hours may stand alone, so a following character that is neither a colon nor a digit, such as
  // the "+" in "08+02", is left for parseZone.
  const bool hasMinutes =
      colon || (p + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[p])));
  if (!hasMinutes) return true;
  if (colon) ++p;
  if (!digits(s, p, 2, f.minute)) return false;
  const bool colon2 = at(s, p, ':');
  // "0830:05" is refused here. The opposite mix, "08:3005", returns true without seconds, and
  // parseZone then fails on the digits left over.
  if (colon2 != colon && colon2) return false;
  const bool hasSeconds =
      colon2 || (!colon && p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])));
  if (!hasSeconds) return true;
  if (colon2) ++p;
  if (!digits(s, p, 2, f.second)) return false;
  if (at(s, p, '.') || at(s, p, ',')) {
    ++p;
    return parseFraction(s, p, f);
  }
  return true;
}

// What follows the time: 'Z', an offset (+hh, +hhmm, +hh:mm) or nothing (local time),
// then the end of the text.
bool parseZone(std::string_view s, size_t& p, bool& utc, int& offsetMinutes) {
  // With nothing left, utc keeps the caller's false and the text counts as local time.
  if (p == s.size()) return true;
  if (s[p] == 'Z' || s[p] == 'z') {
    utc = true;
    ++p;
  } else if (s[p] == '+' || s[p] == '-') {
    const int sign = s[p] == '-' ? -1 : 1;
    ++p;
    int oh = 0, om = 0;
    if (!digits(s, p, 2, oh)) return false;
    if (at(s, p, ':')) {
      ++p;
      if (!digits(s, p, 2, om)) return false;
    } else if (p < s.size()) {
      if (!digits(s, p, 2, om)) return false;
    }
    if (oh > 23 || om > 59) return false;
    utc = true;
    // The sign covers hours and minutes together: "-03:30" gives -210.
    offsetMinutes = sign * (oh * 60 + om);
  }
  return p == s.size();
}

}  // namespace

DateTime DateTime::now() { return local(system_clock::now()); }

DateTime DateTime::local(system_clock::time_point t) {
  // The system clock may tick finer than a microsecond; floor drops the rest towards the past,
  // also for instants before the epoch.
  return DateTime{floor<microseconds>(t), false};
}

DateTime DateTime::utc(system_clock::time_point t) {
  return DateTime{floor<microseconds>(t), true};
}

std::string DateTime::toIso8601() const {
  const Fields f = fieldsOf(instant, isUtc);
  char buf[64];
  // Splits the fraction into two groups of three digits: 123456 gives ms 123 and us 456, written
  // ".123456", while 123000 stops at ".123".
  const int ms = int(f.micros / 1000);
  const int us = int(f.micros % 1000);
  int n;
  if (f.year >= 0 && f.year <= 9999) {
    n = std::snprintf(buf, sizeof buf, "%04d", f.year);
  } else {
    n = std::snprintf(buf, sizeof buf, "%c%06d", f.year < 0 ? '-' : '+', std::abs(f.year));
  }
  std::string out(buf, size_t(n));
  n = std::snprintf(buf, sizeof buf, "-%02d-%02dT%02d:%02d:%02d.%03d", f.month, f.day, f.hour,
                    f.minute, f.second, ms);
  out.append(buf, size_t(n));
  if (us != 0) {
    n = std::snprintf(buf, sizeof buf, "%03d", us);
    out.append(buf, size_t(n));
  }
  if (isUtc) out += 'Z';
  return out;
}

std::optional<DateTime> DateTime::parseIso8601(std::string_view s) {
  size_t p = 0;
  Fields f;
  if (!parseDate(s, p, f)) return std::nullopt;
  bool utc = false;
  int offsetMinutes = 0;
  if (p < s.size()) {
    if (s[p] != 'T' && s[p] != 't' && s[p] != ' ') return std::nullopt;
    ++p;
    if (!parseTime(s, p, f) || !parseZone(s, p, utc, offsetMinutes)) return std::nullopt;
  }

  const year_month_day ymd{year{f.year}, month{unsigned(f.month)}, day{unsigned(f.day)}};
  // These checks must come before the conversions, which would carry an excess into the next unit:
  // hour 24 would silently become the next day. ok() also turns away days such as 30 February, and
  // a leap second written as 60 gives none.
  if (!ymd.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  if (f.year < -kYearLimit || f.year > kYearLimit) return std::nullopt;

  if (utc) {
    // Local time at an offset is ahead of UTC by that offset, hence the subtraction: 08:30+08:00
    // becomes 00:30 UTC. The offset itself is not kept, so toIso8601 writes the result with "Z".
    const auto t = sys_days{ymd} + hours{f.hour} + minutes{f.minute} + seconds{f.second} +
                   microseconds{f.micros} - minutes{offsetMinutes};
    return DateTime{t, true};
  }
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  // The zero left by tm{} would claim standard time and could shift a summer time by the
  // daylight-saving difference.
  tm.tm_isdst = -1;
  const std::optional<std::time_t> tt = platform::localInstant(tm);
  if (!tt) return std::nullopt;
  // time_t counts whole seconds here, so the fraction is added afterwards.
  return DateTime{DateTime::Micros{seconds{*tt}} + microseconds{f.micros}, false};
}

std::tm localCalendar(std::chrono::system_clock::time_point t) {
  return platform::localCalendar(std::chrono::system_clock::to_time_t(t));
}

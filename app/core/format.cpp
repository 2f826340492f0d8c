/*
 * Builds and checks date keys and turns measurements into display text. Every instant is shifted
 * by eight hours and floored to a day before it becomes a key, so the overloads agree on where a
 * day begins. Figures pass from the unit choosers through shownText, which bounds them, to
 * fixedText, which does the rounding.
 */
#include "core/format.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/date_time.h"

namespace {

using namespace std::chrono;

// Checks nothing itself: callers first test the length and pass the same positions to allDigits.
int digits(std::string_view s, size_t pos, size_t len) {
  int v = 0;
  for (size_t i = 0; i < len; ++i) v = v * 10 + (s[pos + i] - '0');
  return v;
}

bool allDigits(std::string_view s, std::initializer_list<size_t> positions) {
  for (size_t i : positions) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The exact decimal expansion of v rounded to `decimals` digits (ties to even), whatever
// the process locale.
std::string printFixed(double v, int decimals) {
  // Large enough for any finite double: 309 digits before the point, the point, a sign and at most
  // 45 decimals make 356 characters.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace

// 16:00 UTC on 30 April becomes midnight on 1 May after the shift, so the new day starts there.
sys_days keyDayOf(system_clock::time_point instant) { return floor<days>(instant + hours{8}); }

std::string dateKeyOf(int year, unsigned month, unsigned day) {
  // Holds both fields to two digits, which the character arithmetic below relies on; it does not
  // make an invalid date valid.
  month %= 100;
  day %= 100;
  if (year < 0 || year > 9999) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year, month, day);
    return std::string(buf, size_t(std::max(n, 0)));
  }
  // By hand: the streak and the day lists format thousands of keys per tick.
  const char out[10] = {char('0' + year / 1000),
                        char('0' + year / 100 % 10),
                        char('0' + year / 10 % 10),
                        char('0' + year % 10),
                        '-',
                        char('0' + month / 10),
                        char('0' + month % 10),
                        '-',
                        char('0' + day / 10),
                        char('0' + day % 10)};
  return std::string(out, sizeof out);
}

std::string dateKeyOfDay(sys_days day) {
  const year_month_day ymd{day};
  return dateKeyOf(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

bool isDateKey(std::string_view s) { return dayOfDateKey(s).has_value(); }

std::optional<sys_days> dayOfDateKey(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (!allDigits(s, {0, 1, 2, 3, 5, 6, 8, 9})) return std::nullopt;
  const year_month_day ymd{year{digits(s, 0, 4)}, month{unsigned(digits(s, 5, 2))},
                           day{unsigned(digits(s, 8, 2))}};
  // The digits alone would let 2023-02-29 through; ok() knows the length of each month.
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

bool isMonthKey(std::string_view s) {
  if (s.size() != 7 || s[4] != '-' || !allDigits(s, {0, 1, 2, 3, 5, 6})) return false;
  const int mon = digits(s, 5, 2);
  return mon >= 1 && mon <= 12;
}

std::string dateKey(system_clock::time_point instant) { return dateKeyOfDay(keyDayOf(instant)); }

std::string dateKey(const DateTime& instant) {
  return dateKeyOfDay(floor<days>(instant.instant + hours{8}));
}

std::string dateKey(const QDateTime& instant) {
  const int64_t ms = instant.isValid() ? instant.toMSecsSinceEpoch() : 0;
  return dateKeyOfDay(floor<days>(sys_time<milliseconds>{milliseconds{ms}} + hours{8}));
}

std::string _two(int64_t n) {
  std::string s = std::to_string(n);
  // A minus sign counts as a character, so -5 stays "-5".
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string fixedText(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  decimals = std::clamp(decimals, 0, 20);
  // to_chars rounds the exact binary value but breaks an exact tie to even. A tie has a
  // finite expansion ending in the 5 just past the last kept digit, which 25 more digits
  // show exactly; its kept digits are then rounded up by hand. (Nudging the value one
  // step instead overshoots where a step is coarser than the last kept digit.)
  const std::string longer = printFixed(value, decimals + 25);
  // At least 25 decimals were asked for, so a point is certain to be found.
  const size_t point = longer.find('.');
  const size_t tieDigit = point + 1 + size_t(decimals);
  const bool tie =
      longer[tieDigit] == '5' && longer.find_first_not_of('0', tieDigit + 1) == std::string::npos;
  if (!tie) return printFixed(value, decimals);
  // For 0.125 at two decimals this keeps "0.12", whose last digit the loop raises to give "0.13".
  // At no decimals the point is cut off as well.
  std::string kept = longer.substr(0, decimals == 0 ? point : tieDigit);
  const size_t firstDigit = kept[0] == '-' ? 1 : 0;
  for (size_t i = kept.size(); i-- > firstDigit;) {
    if (kept[i] == '.') continue;
    if (kept[i] != '9') {
      ++kept[i];
      return kept;
    }
    // A 9 turns to 0 and the carry moves one place left, past the point if need be.
    kept[i] = '0';
  }
  // Reached only when every digit was a 9: 9.5 at no decimals goes from "9" to "0" and then to
  // "10".
  kept.insert(firstDigit, 1, '1');
  return kept;
}

double roundDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // Going through the text makes the number match the one shown, and from_chars reads it back
  // independently of the locale.
  const std::string text = fixedText(value, decimals);
  double out = value;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

std::string shownText(double value, int decimals) {
  // Must precede the clamp below, which would hand a NaN through unchanged.
  if (std::isnan(value)) value = 0.0;
  decimals = std::clamp(decimals, 0, 11);
  // The largest value that fits the digit limit: at two decimals, 10000000000 less 0.01. Capping
  // decimals at 11 leaves one digit before the point.
  const double most = std::pow(10.0, kMaxShownDigits - decimals) - std::pow(10.0, -decimals);
  return fixedText(std::clamp(value, -most, most), decimals);
}

std::string formatDistance(double cm) {
  // The unit is picked before rounding, so 99.96 reads "100.0 厘米" and does not move on to metres.
  // A NaN fails this test and ends as "0.00 公里".
  if (cm < 100) return shownText(cm, 1) + " 厘米";
  if (cm >= 100000 || std::isnan(cm)) return shownText(cm / 100000, 2) + " 公里";
  return shownText(cm / 100, 2) + " 米";
}

std::pair<std::string, std::string> splitDistance(double cm) {
  if (cm < 100) return {shownText(cm, 1), "厘米"};
  if (cm >= 100000 || std::isnan(cm)) return {shownText(cm / 100000, 2), "公里"};
  return {shownText(cm / 100, 1), "米"};
}

std::string formatCompact(double cm) {
  if (cm <= 0) return "0";
  if (cm < 100) return shownText(cm, 0) + "厘米";
  if (cm >= 100000 || std::isnan(cm)) return shownText(cm / 100000, 1) + "公里";
  return shownText(cm / 100, 0) + "米";
}

double scrollMetersFromWheel(double notches) {
  if (notches == 0) return 0.0;
  return std::abs(notches) * 0.0026;
}

std::string formatScroll(double meters) {
  if (meters >= 1 || std::isnan(meters)) return shownText(meters, 1) + " 米";
  return shownText(meters * 100, 0) + " 厘米";
}

// A half turn rounds up: 36 notches are 1.5 revolutions and show as "2".
std::string formatRevolutions(double notches) { return shownText(std::abs(notches) / 24, 0); }

std::string funComparison(double cm) {
  if (cm < 5) return "刚开始记录";
  struct Thing {
    const char* text;
    double cm;
  };
  // Must stay in ascending order of cm: the search runs from the back and takes the first object
  // that is not longer than the distance.
  static constexpr Thing things[] = {
      {"张 A4 纸", 29.7},   {"个键盘", 45},          {"张书桌", 120},
      {"个人的身高", 170},  {"辆汽车", 450},         {"个篮球场", 2800},
      {"个标准泳池", 5000}, {"座埃菲尔铁塔", 33000}, {"圈操场跑道", 40000},
  };
  for (auto it = std::rbegin(things); it != std::rend(things); ++it) {
    if (it->cm <= cm) {
      const double ratio = cm / it->cm;
      // Neighbouring sizes are less than ten times apart, so only the last object reaches a ratio
      // of 10, from 400000 cm on.
      return "≈ " + shownText(ratio, ratio >= 10 ? 0 : 1) + " " + it->text;
    }
  }
  // Distances from 5 to below 29.7 cm end here as a part of a sheet: 10 cm gives 0.3. So does a
  // NaN, shown as 0.0.
  return "≈ " + shownText(cm / 29.7, 1) + " 张 A4 纸";
}

std::string keyLabel(int vk) {
  switch (vk) {
    case 0x08:
      return "退格";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "回车";
    case 0x10:
      return "Shift";
    case 0x11:
      return "Ctrl";
    case 0x12:
      return "Alt";
    case 0x20:
      return "空格";
    case 0x25:
      return "←";
    case 0x26:
      return "↑";
    case 0x27:
      return "→";
    case 0x28:
      return "↓";
    default:
      break;
  }
  // The codes of these keys equal the ASCII codes of "0" to "9" and "A" to "Z", so the code itself
  // is the label.
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return std::string(1, char(vk));
  if (vk >= 0x60 && vk <= 0x69) return std::string(1, char('0' + (vk - 0x60)));
  return "其他";
}

#include "format.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "data/date_time.h"

namespace {

using namespace std::chrono;

std::string dateKeyOfDay(sys_days day) {
  const year_month_day ymd{day};
  return std::to_string(int(ymd.year())) + "-" + _two(unsigned(ymd.month())) + "-" +
         _two(unsigned(ymd.day()));
}

// The exact decimal expansion of v rounded to `decimals` digits (ties to even), whatever
// the process locale.
std::string printFixed(double v, int decimals) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string dateKey(system_clock::time_point instant) {
  return dateKeyOfDay(floor<days>(floor<microseconds>(instant) + hours{8}));
}

std::string dateKey(const DateTime& instant) {
  return dateKeyOfDay(floor<days>(instant.instant + hours{8}));
}

std::string _two(int64_t n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

std::string fixedText(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  decimals = std::clamp(decimals, 0, 20);
  // to_chars rounds the exact binary value but breaks an exact tie to even. A tie has a
  // finite expansion ending in the 5 just past the last kept digit, which 25 more digits
  // show exactly; nudged one step away from zero it rounds away from zero.
  const std::string longer = printFixed(value, decimals + 25);
  const size_t point = longer.find('.');
  const size_t tieDigit = point + 1 + size_t(decimals);
  const bool tie = longer[tieDigit] == '5' &&
                   longer.find_first_not_of('0', tieDigit + 1) == std::string::npos;
  if (tie) value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
  return printFixed(value, decimals);
}

double roundDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::string text = fixedText(value, decimals);
  double out = value;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

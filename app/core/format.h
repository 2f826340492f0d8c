// Date keys and the shared number and text formatting of every screen. Pure functions
// without state.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct DateTime;
class QDateTime;

// The key of the day an instant belongs to, "YYYY-MM-DD": the calendar date at UTC+8,
// whatever zone the machine is set to. The month key is its first seven characters.
std::string dateKey(std::chrono::system_clock::time_point instant);
std::string dateKey(const DateTime& instant);
std::string dateKey(const QDateTime& instant);  // an invalid QDateTime counts as the epoch

// The UTC+8 calendar day of an instant: the day whose key dateKey gives. Date keys follow
// UTC at a fixed offset, so one calendar day back is always 24 hours back.
std::chrono::sys_days keyDayOf(std::chrono::system_clock::time_point instant);
// The key of a calendar day; the year is written with at least four digits.
std::string dateKeyOfDay(std::chrono::sys_days day);
// The key of a calendar date given by its fields, which must name a real date.
std::string dateKeyOf(int year, unsigned month, unsigned day);
// Whether text is the key of a real date: "YYYY-MM-DD", all digits, the day within its month.
bool isDateKey(std::string_view text);
// The day a date key names; none when text is not a date key.
std::optional<std::chrono::sys_days> dayOfDateKey(std::string_view text);
// Whether text is a month key "YYYY-MM" with a month from 01 to 12.
bool isMonthKey(std::string_view text);

// Decimal text of n, padded on the left with "0" to at least two characters.
std::string _two(int64_t n);

// Decimal text of value rounded to exactly `decimals` digits after the point, an exact tie
// rounded away from zero (2.5 → "3", 0.125 → "0.13"). Not-a-number gives "NaN", infinities
// "Infinity" and "-Infinity".
std::string fixedText(double value, int decimals);

// value rounded to `decimals` digits by the same rule (the number fixedText shows).
// Not-a-number and infinities come back unchanged.
double roundDecimals(double value, int decimals);

// fixedText for a text the user reads: not-a-number shows as 0 and a value is held within
// kMaxShownDigits digits in all (9999999999.99 at two decimals), so no figure, however it was
// made, fills a label with hundreds of digits. Every text below goes through it.
inline constexpr int kMaxShownDigits = 12;
std::string shownText(double value, int decimals);

// Distance texts: centimetres below 100, metres below 100000 cm, kilometres from there (and
// for a value that is not a number). The thresholds test the unrounded value.
// 42.5 厘米 / 123.45 米 / 1.00 公里
std::string formatDistance(double cm);
// (number, unit) for a large number with a small unit beside it; one decimal for metres.
// (42.5, 厘米) / (123.5, 米) / (1.00, 公里)
std::pair<std::string, std::string> splitDistance(double cm);
// Chart labels: "0" for nothing, 42厘米 / 2米 / 2.5公里.
std::string formatCompact(double cm);

// Metres of page scrolled by wheel notches (2.6 mm a notch, the sign ignored).
double scrollMetersFromWheel(double notches);
// 50 厘米 below one metre, 1.0 米 from there.
std::string formatScroll(double meters);
// Whole wheel revolutions (24 notches each), the sign ignored.
std::string formatRevolutions(double notches);
// The distance measured against an everyday object: "≈ 1.7 个人的身高".
std::string funComparison(double cm);

// The label a Windows virtual-key code is counted under; keypad digits share the labels of
// the top-row digits, and every key without a label of its own is "其他".
std::string keyLabel(int vk);

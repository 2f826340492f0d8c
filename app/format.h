// Date keys and the shared number and text formatting of every screen. Pure functions
// without state.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

struct DateTime;

// The key of the day an instant belongs to, "YYYY-MM-DD": the calendar date at UTC+8,
// whatever zone the machine is set to. The month key is its first seven characters.
std::string dateKey(std::chrono::system_clock::time_point instant);
std::string dateKey(const DateTime& instant);

// Decimal text of n, padded on the left with "0" to at least two characters.
std::string _two(int64_t n);

// Decimal text of value rounded to exactly `decimals` digits after the point, an exact tie
// rounded away from zero (2.5 → "3", 0.125 → "0.13"). Not-a-number gives "NaN", infinities
// "Infinity" and "-Infinity".
std::string fixedText(double value, int decimals);

// value rounded to `decimals` digits by the same rule (the number fixedText shows).
// Not-a-number and infinities come back unchanged.
double roundDecimals(double value, int decimals);

/*
 * Checks the texts shown for distances, scrolling, wheel turns, playful comparisons and key names.
 * Most tests are tables that sit on the limits where a unit or wording changes, because rounding
 * there can give a text that looks as if it belonged to the next unit. The last test feeds extreme
 * and non-finite figures through the number formatters and limits what they may show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/format.h"

namespace {

const double kNaN = std::nan("");

struct TextCase {
  double value;
  const char* text;
};

TEST(FormatDistance, Table) {
  // The unit is chosen before rounding: 99.96 is below 100, stays in centimetres and reads 100.0.
  // Negative distances stay in centimetres. NaN fails each comparison and ends up as zero
  // kilometres.
  const TextCase cases[] = {
      {0, "0.0 厘米"},         {42.5, "42.5 厘米"},   {-3, "-3.0 厘米"},
      {99.96, "100.0 厘米"},   {100, "1.00 米"},      {12345, "123.45 米"},
      {99999.9, "1000.00 米"}, {100000, "1.00 公里"}, {123456789, "1234.57 公里"},
      {kNaN, "0.00 公里"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatDistance(c.value), c.text);
  }
}

TEST(SplitDistance, Table) {
  struct Case {
    double cm;
    const char* number;
    const char* unit;
  };
  // Metres have one decimal here but two in formatDistance: 12345 cm is 123.5 against 123.45.
  const Case cases[] = {
      {42.5, "42.5", "厘米"},   {12345, "123.5", "米"}, {100, "1.0", "米"},
      {100000, "1.00", "公里"}, {kNaN, "0.00", "公里"}, {-7, "-7.0", "厘米"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cm);
    EXPECT_EQ(splitDistance(c.cm), (std::pair<std::string, std::string>{c.number, c.unit}));
  }
}

TEST(FormatCompact, Table) {
  // Zero and below give a bare 0 without a unit. Halves round up: 42.5 becomes 43 and 150 cm
  // becomes 2 m.
  const TextCase cases[] = {
      {-5, "0"},    {0, "0"},          {0.4, "0厘米"},      {42.5, "43厘米"},
      {150, "2米"}, {99999, "1000米"}, {250000, "2.5公里"}, {kNaN, "0.0公里"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatCompact(c.value), c.text);
  }
}

TEST(FormatScroll, Table) {
  // Input is in metres; below 1 it is shown in whole centimetres, so 0.125 is 12.5 and reads 13.
  const TextCase cases[] = {
      {0.5, "50 厘米"}, {0, "0 厘米"}, {1, "1.0 米"}, {12.34, "12.3 米"}, {0.125, "13 厘米"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatScroll(c.value), c.text);
  }
  // The direction of the wheel does not matter; the distance comes out positive.
  EXPECT_DOUBLE_EQ(scrollMetersFromWheel(-100), 0.26);
  EXPECT_EQ(scrollMetersFromWheel(0), 0.0);
}

TEST(FormatRevolutions, Table) {
  // A turn is 24 units and the sign is dropped: -36 is 1.5 turns and rounds to 2, 11 is 0.46 and
  // rounds to 0.
  const TextCase cases[] = {{-36, "2"}, {0, "0"}, {24, "1"}, {11, "0"}, {12, "1"}, {240, "10"}};
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatRevolutions(c.value), c.text);
  }
}

TEST(FunComparison, Table) {
  // Each band divides by its own object, and a band starts at its listed limit: 44.9 / 29.7 is 1.5
  // sheets, while 45 is already one keyboard. Large multiples lose the decimal: 480000 / 40000
  // reads 12.
  const TextCase cases[] = {
      {4.9, "刚开始记录"},           {-1, "刚开始记录"},          {5, "≈ 0.2 张 A4 纸"},
      {29.7, "≈ 1.0 张 A4 纸"},      {44.9, "≈ 1.5 张 A4 纸"},    {45, "≈ 1.0 个键盘"},
      {297, "≈ 1.7 个人的身高"},     {450, "≈ 1.0 辆汽车"},       {3000, "≈ 1.1 个篮球场"},
      {33000, "≈ 1.0 座埃菲尔铁塔"}, {40000, "≈ 1.0 圈操场跑道"}, {399999, "≈ 10.0 圈操场跑道"},
      {480000, "≈ 12 圈操场跑道"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(funComparison(c.value), c.text);
  }
}

TEST(KeyLabel, Table) {
  struct Case {
    int vk;
    const char* label;
  };
  // The digit block and 0x60 to 0x69 share the labels 0 to 9. 0x3A, 0x5B and 0x6A lie just past a
  // range. 0x161 would turn into 0x61, a "1", if it were cut to one byte.
  const Case cases[] = {
      {0x08, "退格"}, {0x09, "Tab"},   {0x0D, "回车"}, {0x10, "Shift"}, {0x11, "Ctrl"},
      {0x12, "Alt"},  {0x20, "空格"},  {0x25, "←"},    {0x26, "↑"},     {0x27, "→"},
      {0x28, "↓"},    {0x30, "0"},     {0x31, "1"},    {0x39, "9"},     {0x41, "A"},
      {0x5A, "Z"},    {0x60, "0"},     {0x61, "1"},    {0x69, "9"},     {0x70, "其他"},
      {0x3A, "其他"}, {0x5B, "其他"},  {0x6A, "其他"}, {0, "其他"},     {-1, "其他"},
      {0x1B, "其他"}, {0x161, "其他"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(keyLabel(c.vk), c.label);
  }
}

// Whatever figure reaches a text (a sum of damaged records, a service's answer), the text
// holds no "NaN", no "Infinity" and no number of more than 12 digits.
TEST(ShownFigures, NoTextShowsNaNInfinityOrMoreThanTwelveDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  // The caps hold 12 digits, decimals included. 9.99e14 cm is 9990000000.00 km and just fits; 1e15
  // would need 13 digits and is capped.
  const TextCase distance[] = {
      {1e308, "9999999999.99 公里"}, {inf, "9999999999.99 公里"},  {-1e308, "-99999999999.9 厘米"},
      {-inf, "-99999999999.9 厘米"}, {1e15, "9999999999.99 公里"}, {9.99e14, "9990000000.00 公里"},
  };
  for (const TextCase& c : distance) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatDistance(c.value), c.text);
  }
  // Counting bytes works because no byte of a Chinese character in UTF-8 falls between '0' and
  // '9'.
  const auto digits = [](const std::string& s) {
    return std::count_if(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  };
  for (const double v : {kNaN, inf, -inf, 1e308, -1e308, 1e20, -9.2e18}) {
    SCOPED_TRACE(v);
    const std::vector<std::string> texts = {
        formatDistance(v),    splitDistance(v).first, formatCompact(v), formatScroll(v),
        formatRevolutions(v), funComparison(v),       shownText(v, 0),  shownText(v, 3),
    };
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find("NaN"), std::string::npos) << t;
      EXPECT_EQ(t.find("Infinity"), std::string::npos) << t;
      EXPECT_LE(digits(t), kMaxShownDigits) << t;
    }
  }
}

}  // namespace

/*
 * Checks the ISO 8601 text of DateTime in both directions. A value is an instant in microseconds
 * plus a flag that says whether it is written as UTC with a Z or as local time without a zone.
 * Parsing must give back the instant and the flag, and must refuse text it cannot use to the end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/date_time.h"

namespace {

using namespace std::chrono;

// The tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
DateTime::Micros utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, int us = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} +
         microseconds{us};
}

TEST(DateTime, WritesLocalTimeWithMillisecondsAndMicrosecondsOnlyWhenSet) {
  // 00:30 UTC is 08:30 local. Three decimals are written even when they are zeros, six when there
  // are microseconds below the millisecond.
  EXPECT_EQ((DateTime{utc(2024, 5, 1, 0, 30, 5, 123000), false}).toIso8601(),
            "2024-05-01T08:30:05.123");
  EXPECT_EQ((DateTime{utc(2024, 5, 1, 0, 30, 5, 123456), false}).toIso8601(),
            "2024-05-01T08:30:05.123456");
  EXPECT_EQ((DateTime{utc(2024, 5, 1, 0, 30, 5), true}).toIso8601(), "2024-05-01T00:30:05.000Z");
}

TEST(DateTime, ParsesTheFormsItWrites) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  // Text without a zone is local, so a bare date means 16:00 UTC on the day before. An offset is
  // subtracted and the result held as UTC: 10:30 at +02:00 is 08:30. A seventh decimal is cut, not
  // rounded. The last case is the time_t value -1, which mktime also returns on failure.
  const Case cases[] = {
      {"2024-05-01T08:30:05.123", {utc(2024, 5, 1, 0, 30, 5, 123000), false}},
      {"2024-05-01T08:30:05.123456", {utc(2024, 5, 1, 0, 30, 5, 123456), false}},
      {"2024-05-01T08:30:05.1234567", {utc(2024, 5, 1, 0, 30, 5, 123456), false}},
      {"2024-05-01 08:30", {utc(2024, 5, 1, 0, 30, 0), false}},
      {"2024-05-01", {utc(2024, 4, 30, 16, 0, 0), false}},
      {"20240501T083005", {utc(2024, 5, 1, 0, 30, 5), false}},
      {"2024-05-01T00:30:05.000Z", {utc(2024, 5, 1, 0, 30, 5), true}},
      {"2024-05-01T10:30:05+02:00", {utc(2024, 5, 1, 8, 30, 5), true}},
      {"2024-05-01T10:30:05-0130", {utc(2024, 5, 1, 12, 0, 5), true}},
      // One second before the epoch is a valid local time too.
      {"1970-01-01T07:59:59", {utc(1969, 12, 31, 23, 59, 59), false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = DateTime::parseIso8601(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(DateTime, RejectsTextThatIsNotADateTime) {
  // 30 February is refused and not carried over into March, and nothing may follow the Z.
  for (const char* text : {"", "yesterday", "2024-5-1", "2024-13-01", "2024-02-30",
                           "2024-05-01T25:00", "2024-05-01T08:61", "2024-05-01T08:30:05.",
                           "2024-05-01T08:30:05Zjunk", "2024-05-01X08:30"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DateTime::parseIso8601(text).has_value());
  }
}

TEST(DateTime, RoundTripsThroughText) {
  const DateTime now = DateTime::now();
  EXPECT_EQ(DateTime::parseIso8601(now.toIso8601()), now);
  // Years beyond 9999 get a sign and six digits, and the parser has to accept that form.
  const DateTime farOff{utc(12345, 1, 2, 3, 4, 5), true};
  EXPECT_EQ(farOff.toIso8601(), "+012345-01-02T03:04:05.000Z");
  EXPECT_EQ(DateTime::parseIso8601(farOff.toIso8601()), farOff);
  // 6 microseconds need their leading zeros in the text; read without them they would be a larger
  // fraction.
  const DateTime inUtc{utc(2024, 1, 2, 3, 4, 5, 6), true};
  EXPECT_EQ(DateTime::parseIso8601(inUtc.toIso8601()), inUtc);
}

}  // namespace

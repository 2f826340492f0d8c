/*
 * Checks that an instant maps to a calendar key whose day begins at 16:00 UTC, which is midnight
 * at UTC+8, whatever zone the process or the value is in. The same instants go through the system
 * clock, DateTime and QDateTime forms and must agree. The rest covers reading keys back into days,
 * month keys and the zero padding that all keys rely on.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/date_time.h"
#include "core/format.h"
#include "support/time_zone.h"

namespace {

using namespace std::chrono;

sys_time<microseconds> utcInstant(int y, unsigned m, unsigned d, int hh, int mm, int ss,
                                  int us = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} +
         microseconds{us};
}

// Runs body with TZ set to zone, restoring the previous zone afterwards.
template <typename F>
void inZone(const char* zone, F body) {
  // The guard needs a name: a temporary would restore the old zone before body runs.
  const ScopedTimeZone pinned(zone);
  body();
}

TEST(DateKey, DayTurnsAtSixteenUtcInEveryZone) {
  const auto before = utcInstant(2024, 5, 1, 15, 59, 59, 999999);
  const auto after = utcInstant(2024, 5, 1, 16, 0, 0);
  // The zones put the local date on both sides of the key: at 15:59:59 UTC it is already 2 May in
  // Kiritimati (UTC+14) but the morning of 1 May in Los Angeles.
  for (const char* zone : {"Asia/Shanghai", "UTC", "America/Los_Angeles", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    inZone(zone, [&] {
      EXPECT_EQ(dateKey(time_point_cast<system_clock::duration>(before)), "2024-05-01");
      EXPECT_EQ(dateKey(time_point_cast<system_clock::duration>(after)), "2024-05-02");
      // The same instant held as local time or as UTC gives the same key.
      EXPECT_EQ(dateKey(DateTime{before, false}), "2024-05-01");
      EXPECT_EQ(dateKey(DateTime{before, true}), "2024-05-01");
      EXPECT_EQ(dateKey(DateTime{after, false}), "2024-05-02");
    });
  }
}

TEST(DateKey, QtDateTimesInAnyZoneGiveTheSameKey) {
  const QDateTime before = QDateTime::fromString("2024-05-01T15:59:59.999Z", Qt::ISODateWithMs);
  const QDateTime after = QDateTime::fromString("2024-05-01T16:00:00Z", Qt::ISODateWithMs);
  ASSERT_TRUE(before.isValid() && after.isValid());
  EXPECT_EQ(dateKey(before), "2024-05-01");
  EXPECT_EQ(dateKey(after), "2024-05-02");
  EXPECT_EQ(dateKey(after.toLocalTime()), "2024-05-02");
  EXPECT_EQ(dateKey(before.toTimeZone(QTimeZone("America/New_York"))), "2024-05-01");
}

TEST(DateKey, PadsMonthAndDayAndCrossesYears) {
  // 16:00 UTC on 31 December is midnight of 1 January at UTC+8, so the year changes as well.
  EXPECT_EQ(dateKey(DateTime{utcInstant(2023, 12, 31, 16, 0, 0), true}), "2024-01-01");
  EXPECT_EQ(dateKey(DateTime{utcInstant(2024, 2, 28, 16, 30, 0), true}), "2024-02-29");
  EXPECT_EQ(dateKey(DateTime{utcInstant(1999, 3, 4, 0, 0, 0), true}), "1999-03-04");
}

TEST(DateKey, ReadsOnlyKeysOfRealDatesAndWritesThemBack) {
  struct Case {
    const char* text;
    bool isKey;
  };
  // The shape alone is not enough: 2023-02-29 is well formed but no such day exists. The year
  // "+024" has four characters, yet a sign is not a digit.
  const Case cases[] = {
      {"2024-05-01", true},   {"2024-02-29", true},  {"0000-01-01", true},  {"9999-12-31", true},
      {"2023-02-29", false},  {"2024-13-01", false}, {"2024-00-10", false}, {"2024-5-01", false},
      {"2024-05-01 ", false}, {"2024/05/01", false}, {"+024-05-01", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto day = dayOfDateKey(c.text);
    EXPECT_EQ(isDateKey(c.text), c.isKey);
    // Both functions must give the same verdict on a text.
    ASSERT_EQ(day.has_value(), c.isKey);
    if (day) {
      EXPECT_EQ(dateKeyOfDay(*day), c.text);
    }
  }
  // Years are padded to four digits but never cut, so 12345 makes a longer key.
  EXPECT_EQ(dateKeyOf(987, 3, 4), "0987-03-04");
  EXPECT_EQ(dateKeyOf(12345, 1, 2), "12345-01-02");
  // One calendar day back from a key is 24 hours back from any instant of its day.
  EXPECT_EQ(dateKeyOfDay(keyDayOf(utcInstant(2024, 3, 1, 15, 0, 0)) - days{1}), "2024-02-29");
  // The first entry spells out std::pair because its type settles the element type of the list;
  // the others convert to it.
  for (const auto& [text, ok] : {std::pair{"2024-12", true},
                                 {"2024-00", false},
                                 {"2024-13", false},
                                 {"2024-1", false},
                                 {"2024-12-01", false}}) {
    EXPECT_EQ(isMonthKey(text), ok) << text;
  }
}

TEST(Two, PadsToTwoCharacters) {
  EXPECT_EQ(_two(0), "00");
  EXPECT_EQ(_two(7), "07");
  EXPECT_EQ(_two(12), "12");
  EXPECT_EQ(_two(123), "123");
}

}  // namespace

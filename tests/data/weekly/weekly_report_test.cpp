// The weekly report against hand-computed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "data/json.h"
#include "data/models.h"
#include "data/weekly_report.h"
#include "support/time_zone.h"

using Json = jsonio::Json;

namespace {

using Days = std::map<std::string, DayRecord>;

// Zero padding keeps the string order of the map keys equal to the calendar order. The key takes
// ten characters and the terminator, hence 11.
std::string may(int day) {
  char key[11];
  std::snprintf(key, sizeof key, "2024-05-%02d", day);
  return key;
}

// Sets only the day's total and replaces an earlier record of that date, so a second call can
// overwrite a day filled by a loop.
void put(Days& days, const std::string& date, double cm) {
  days[date] = DayRecord{.date = date, .cm = cm};
}

// Builds the day's total from its hours so that the two agree. The hour is used as an index
// without a check and must lie within byHour.
void putHours(Days& days, const std::string& date,
              std::initializer_list<std::pair<int, double>> hours) {
  DayRecord& r = days[date];
  r = DayRecord{.date = date};
  for (const auto& [h, cm] : hours) {
    r.byHour[size_t(h)] = cm;
    r.cm += cm;
  }
}

TEST(WeeklyReportTest, AFullWeekHasTheFixedShape) {
  Days days;
  // This week 2024-05-09 .. 2024-05-15, previous week 2024-05-02 .. 2024-05-08.
  putHours(days, "2024-05-15", {{9, 100.0}, {10, 50.0}});
  putHours(days, "2024-05-14", {{8, 30.0}, {9, 20.0}, {23, 200.0}});
  put(days, "2024-05-13", 10.0);
  // A record with zero distance counts like a missing day, so four days are active. The streak of
  // 3 covers 05-13 to 05-15 and ends at 05-12, which has no record.
  put(days, "2024-05-11", 0.0);
  put(days, "2024-05-09", 123.456);
  put(days, "2024-05-08", 100.0);
  put(days, "2024-05-02", 100.0);
  put(days, "2024-05-01", 999.0);  // outside both weeks
  const Json r = computeWeeklyReport(days, "2024-05-15");
  // total 150 + 250 + 10 + 123.456 = 533.456; previous 200 → p = round(166.728) = 167.
  // Hours: 8: 30, 9: 120, 10: 50, 23: 200 → slots 8-10: 150, 10-12: 50, 22-24: 200.
  // Average active day 533.456 / 4 = 133.364, threshold 40.0092 → 10 cm on 05-13 is low.
  const Json expected = Json::parse(R"({
    "range": {"from": "2024-05-09", "to": "2024-05-15"},
    "prevRange": {"from": "2024-05-02", "to": "2024-05-08"},
    "totalCm": 533.46,
    "prevTotalCm": 200.0,
    "delta": {"text": "比上期多 167%", "dir": "up"},
    "bestDay": {"date": "2024-05-14", "cm": 250.0},
    "bestSlot": {"start": 22, "end": 24, "cm": 200.0},
    "streakDays": 3,
    "activeDays": 4,
    "lowDay": {"date": "2024-05-13", "cm": 10.0},
    "platform": {"pc": 533.46, "phone": 0.0, "unknown": 0.0}
  })");
  // Comparing the dumped text also tells 200.0 from 200, which a comparison by number value would
  // let pass.
  EXPECT_EQ(r.dump(2), expected.dump(2));
  // Floats stay floats and counts stay integers, also when whole.
  EXPECT_TRUE(r["prevTotalCm"].is_number_float());
  EXPECT_TRUE(r["bestDay"]["cm"].is_number_float());
  EXPECT_TRUE(r["platform"]["phone"].is_number_float());
  EXPECT_TRUE(r["streakDays"].is_number_integer());
  EXPECT_TRUE(r["bestSlot"]["start"].is_number_integer());
}

TEST(WeeklyReportTest, AnEndDateThatIsNotADateKeyGivesTheEmptyReport) {
  for (const char* end :
       {"2024-5-1", "", "2024-05-01 ", "2024/05/01", "２０２４-05-01", "abcd-ef-gh"}) {
    // The text is handed back unchanged in all four range fields. The inputs fail in different
    // ways: wrong length, wrong separators, full-width digits, or the right shape with letters in
    // place of digits.
    const Json r = computeWeeklyReport(Days{}, end);
    const Json expected = {
        {"range", {{"from", end}, {"to", end}}},
        {"prevRange", {{"from", end}, {"to", end}}},
        {"totalCm", 0.0},
        {"prevTotalCm", 0.0},
        {"delta", {{"text", ""}, {"dir", "flat"}}},
        {"bestDay", nullptr},
        {"bestSlot", nullptr},
        {"streakDays", 0},
        {"activeDays", 0},
        {"lowDay", nullptr},
        {"platform", {{"pc", 0.0}, {"phone", 0.0}, {"unknown", 0.0}}},
    };
    EXPECT_EQ(r.dump(), expected.dump()) << end;
  }
}

TEST(WeeklyReportTest, NoRecordsAtAll) {
  const Json r = computeWeeklyReport(Days{}, "2024-03-01");
  // Seven days counting the end date, across the leap day: 02-24 to 02-29 are six, 03-01 is the
  // seventh.
  EXPECT_EQ(r["range"].dump(), R"({"from":"2024-02-24","to":"2024-03-01"})");
  EXPECT_EQ(r["prevRange"].dump(), R"({"from":"2024-02-17","to":"2024-02-23"})");
  EXPECT_EQ(r["totalCm"].dump(), "0.0");
  EXPECT_EQ(r["delta"].dump(), R"({"text":"","dir":"flat"})");
  EXPECT_TRUE(r["bestDay"].is_null());
  EXPECT_TRUE(r["bestSlot"].is_null());
  EXPECT_TRUE(r["lowDay"].is_null());
  EXPECT_EQ(r["streakDays"], 0);
  EXPECT_EQ(r["activeDays"], 0);
  EXPECT_EQ(r["platform"].dump(), R"({"pc":0.0,"phone":0.0,"unknown":0.0})");
}

TEST(WeeklyReportTest, OutOfRangeFieldsCarryOver) {
  const Json r = computeWeeklyReport(Days{}, "2024-02-30");  // = 2024-03-01
  // The "to" field repeats the given text, while the other three dates are worked out from the
  // real day 2024-03-01.
  EXPECT_EQ(r["range"].dump(), R"({"from":"2024-02-24","to":"2024-02-30"})");
  EXPECT_EQ(r["prevRange"].dump(), R"({"from":"2024-02-17","to":"2024-02-23"})");
  // Month 13 of 2023 is January 2024, and six days before 01-07 is 01-01.
  const Json m = computeWeeklyReport(Days{}, "2023-13-07");  // = 2024-01-07
  EXPECT_EQ(m["range"]["from"], "2024-01-01");
  // Day 0 is the last day of the month before; seven days before 02-29 the previous week ends on
  // 02-22.
  const Json z = computeWeeklyReport(Days{}, "2024-03-00");  // = 2024-02-29
  EXPECT_EQ(z["prevRange"]["to"], "2024-02-22");
}

// The percentage is rounded first and then held against the limit of 10: 109.4 gives 9 and counts
// as level, 109.5 gives 10 and counts as up. Downwards, 90.5 gives 10 and 90.6 gives 9.
TEST(WeeklyReportTest, DeltaAgainstThePreviousWeek) {
  struct Case {
    double previous, current;
    const char* text;
    const char* dir;
  } cases[] = {
      {0, 1, "上周没有记录，这是新的开始", "new"},
      {0, 0, "", "flat"},
      {100, 109.4, "与上期基本持平", "flat"},
      {100, 109.5, "比上期多 10%", "up"},
      {100, 125, "比上期多 25%", "up"},
      {100, 90.5, "比上期少 10%", "down"},
      {100, 90.6, "与上期基本持平", "flat"},
      {100, 0, "比上期少 100%", "down"},
      {0.004, 5, "上周没有记录，这是新的开始", "new"},  // 0.004 rounds to 0.0
  };
  for (const auto& c : cases) {
    Days days;
    put(days, "2024-05-10", c.current);
    // Exactly seven days before the end date, so this is the last day of the previous week.
    put(days, "2024-05-03", c.previous);
    const Json d = computeWeeklyReport(days, "2024-05-10")["delta"];
    EXPECT_EQ(d["text"], c.text) << c.previous << " → " << c.current;
    EXPECT_EQ(d["dir"], c.dir) << c.previous << " → " << c.current;
  }
}

// Both days total 60.0, and so do the slots 8-10 and 14-16. The two rules break the tie in
// opposite directions, so one shared comparison would not do for both.
TEST(WeeklyReportTest, TiesGoToTheLaterDayAndTheEarlierSlot) {
  Days days;
  putHours(days, "2024-05-12", {{8, 40.0}, {9, 20.0}});
  putHours(days, "2024-05-14", {{14, 30.0}, {15, 30.0}});
  const Json r = computeWeeklyReport(days, "2024-05-15");
  EXPECT_EQ(r["bestDay"].dump(), R"({"date":"2024-05-14","cm":60.0})");
  EXPECT_EQ(r["bestSlot"].dump(), R"({"start":8,"end":10,"cm":60.0})");

  // A later day beats the best only when its unrounded distance exceeds the rounded best.
  Days close;
  put(close, "2024-05-15", 10.004);  // stored as 10.0
  // The end date comes first and is held as 10.0; 10.003 exceeds that and takes over, although the
  // unrounded 10.004 was larger.
  put(close, "2024-05-14", 10.003);
  EXPECT_EQ(computeWeeklyReport(close, "2024-05-15")["bestDay"]["date"], "2024-05-14");
}

TEST(WeeklyReportTest, StreakCountsBackFromTheEndOrTheDayBefore) {
  Days days;
  // Six days, 05-09 to 05-14. The end date 05-15 has no record yet, so the count starts one day
  // earlier.
  for (int d = 9; d <= 14; ++d) put(days, may(d), 5.0);
  // A zero day ends the streak just as a missing one would.
  put(days, "2024-05-08", 0.0);
  EXPECT_EQ(computeWeeklyReport(days, "2024-05-15")["streakDays"], 6) << "end date inactive";
  put(days, "2024-05-15", 1.0);
  EXPECT_EQ(computeWeeklyReport(days, "2024-05-15")["streakDays"], 7);

  Days longRun;  // beyond the week: no bound but the first inactive day
  for (int i = 1; i <= 30; ++i) {
    char key[11];
    std::snprintf(key, sizeof key, "2024-04-%02d", i);
    put(longRun, key, 1.0);
  }
  for (int i = 1; i <= 10; ++i) put(longRun, may(i), 1.0);
  // 30 days of April and 10 of May. The active days stay within the report's week and stop at 7.
  EXPECT_EQ(computeWeeklyReport(longRun, "2024-05-10")["streakDays"], 40);
  EXPECT_EQ(computeWeeklyReport(longRun, "2024-05-10")["activeDays"], 7);
}

// With the distance asked apart, the records are asked for the week's seven dates only,
// however long the streak, and the report is the one the records alone give.
TEST(WeeklyReportTest, ADistanceLookupSparesTheRecordsOfTheStreak) {
  // Uses the overload with two lookups: one returns the record or null, the other only the
  // distance. The streak and the previous week's total can be had from the distance alone.
  Days days;
  for (int i = 1; i <= 30; ++i) {
    char key[11];
    std::snprintf(key, sizeof key, "2024-04-%02d", i);
    put(days, key, 2.0 + i);
  }
  // Hours are set for these days so that the best slot depends on the records themselves.
  for (int i = 1; i <= 10; ++i) putHours(days, may(i), {{9, 1.0 + i}, {22, 0.5}});
  std::vector<std::string> asked;
  const Json r = computeWeeklyReport(
      [&](const std::string& key) -> const DayRecord* {
        // Notes each request for a full record; the distance lookup below deliberately leaves no
        // trace.
        asked.push_back(key);
        const auto it = days.find(key);
        return it == days.end() ? nullptr : &it->second;
      },
      [&](const std::string& key) {
        const auto it = days.find(key);
        return it == days.end() ? 0.0 : it->second.cm;
      },
      "2024-05-10");
  EXPECT_EQ(r.dump(), computeWeeklyReport(days, "2024-05-10").dump());
  EXPECT_EQ(r["streakDays"], 40);
  // Neither the order of the requests nor repeats matter here, only which dates were asked for.
  // The previous week, 04-27 to 05-03, must not be among them.
  std::sort(asked.begin(), asked.end());
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  EXPECT_EQ(asked,
            (std::vector<std::string>{may(4), may(5), may(6), may(7), may(8), may(9), may(10)}));
}

TEST(WeeklyReportTest, LowDayNeedsThreeActiveDaysAndStaysBelowThreshold) {
  Days days;
  for (int d = 9; d <= 14; ++d) put(days, may(d), 100.0);
  put(days, "2024-05-15", 20.0);  // threshold 0.3 × 620 / 7 ≈ 26.57
  EXPECT_EQ(computeWeeklyReport(days, "2024-05-15")["lowDay"].dump(),
            R"({"date":"2024-05-15","cm":20.0})");

  // 1.0 is far below 0.3 × 101 / 2 = 15.15, yet two active days are too few to name a low day.
  Days two;
  put(two, "2024-05-15", 100.0);
  put(two, "2024-05-14", 1.0);
  EXPECT_TRUE(computeWeeklyReport(two, "2024-05-15")["lowDay"].is_null());

  // Exactly at the threshold does not count: 20, 2.5, 2.5 → 0.3 × 25 / 3 = 2.5.
  Days edge;
  put(edge, "2024-05-15", 20.0);
  put(edge, "2024-05-14", 2.5);
  put(edge, "2024-05-13", 2.5);
  EXPECT_TRUE(computeWeeklyReport(edge, "2024-05-15")["lowDay"].is_null());

  // Several low days: the latest date is taken.
  Days many;
  for (int d = 9; d <= 13; ++d) put(many, may(d), 100.0);
  // These two calls replace days filled by the loop. The total is 307 over five days, so the
  // threshold is 18.42 and both are low; 05-12 wins by date although 05-10 has the smaller
  // distance.
  put(many, "2024-05-10", 3.0);
  put(many, "2024-05-12", 4.0);
  EXPECT_EQ(computeWeeklyReport(many, "2024-05-15")["lowDay"]["date"], "2024-05-12");
}

TEST(WeeklyReportTest, TotalsRoundToTwoDecimals) {
  Days days;
  put(days, "2024-05-15", 33.333);
  put(days, "2024-05-14", 33.333);
  put(days, "2024-05-13", 33.339);
  const Json r = computeWeeklyReport(days, "2024-05-15");
  // The sum is rounded, not its parts: 100.005 becomes 100.01, while adding 33.33, 33.33 and 33.34
  // would give 100.00.
  EXPECT_EQ(r["totalCm"].dump(), "100.01");
  EXPECT_EQ(r["bestDay"]["cm"].dump(), "33.34");
}

// Steps of 24 hours from local midnight follow the machine's zone across a clock change.
TEST(WeeklyReportTest, DaylightSavingStepsTakeTheirDateKeys) {
  // Has to stay in scope until the report is computed, because the steps depend on the local zone.
  const ScopedTimeZone pinned("America/New_York");
  // Clocks went forward on 2024-03-10: 24 h before 03-11 00:00 EDT is 03-09 23:00 EST.
  Days days;
  put(days, "2024-03-10", 50.0);
  put(days, "2024-03-09", 7.0);
  const Json r = computeWeeklyReport(days, "2024-03-12");
  // The seven steps land on 03-12, 03-11, 03-09, 03-08, 03-07, 03-06 and 03-05, so the week starts
  // a day earlier than by calendar count.
  EXPECT_EQ(r["range"]["from"], "2024-03-05");
  EXPECT_EQ(r["totalCm"], 7.0) << "03-10 is not one of the steps";
}

}  // namespace

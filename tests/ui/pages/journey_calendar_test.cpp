#include <set>

#include "core/format.h"
#include "pages_fixture.h"
#include "support/time_zone.h"
#include "ui/pages/journey_calendar.h"
#include "ui/pages/journey_page.h"

namespace {

using namespace std::chrono;

class CalendarTest : public PagesTest {};

const CalendarCell* cellOf(const CalendarData& d, const std::string& key) {
  for (const auto& col : d.columns)
    for (const auto& c : col.cells)
      if (c.key == key) return &c;
  return nullptr;
}

TEST_F(CalendarTest, TintsAndMarksAgainstAHandMadeTable) {
  // Now: Wednesday 2024-05-15. Best day two years ago sets the scale but is not in the grid.
  struct Day {
    int back;
    double cm;
    int level;
  } table[] = {
      {0, 74.99, 3},  // today, just below 0.75 of the best
      {1, 75.0001, 4}, {2, 0.75 * 100, 4}, {3, 50, 3}, {4, 49.9, 2},
      {5, 25, 2},      {6, 24.9, 1},       {7, 0, 0},
  };
  for (const Day& d : table) {
    if (d.cm > 0) addDay(d.back, d.cm);
  }
  addDay(365 * 2, 100);
  const CalendarData data = calendarData(*store);
  EXPECT_EQ(data.max, 100);
  EXPECT_EQ(data.count, 8);
  EXPECT_EQ(data.bestKey, std::optional<std::string>(dateKey(now - hours{24 * 730})));
  for (const Day& d : table) {
    const std::string key = dateKey(now - hours{24} * d.back);
    const CalendarCell* c = cellOf(data, key);
    ASSERT_NE(c, nullptr) << key;
    EXPECT_EQ(c->level, d.level) << key;
  }
  EXPECT_EQ(heatLevel(75, 100), 4);
  EXPECT_EQ(heatLevel(74.99, 100), 3);
  EXPECT_EQ(heatLevel(25, 100), 2);
  EXPECT_EQ(heatLevel(5, 0), 0);
  // Today carries the accent ring; no square in the year is the best day's.
  EXPECT_EQ(cellOf(data, "2024-05-15")->ring, CellRing::today);
  for (const auto& col : data.columns)
    for (const auto& c : col.cells) EXPECT_NE(c.ring, CellRing::best);
  EXPECT_EQ(cellOf(data, "2024-05-14")->toolTip,
            QStringLiteral("2024-05-14\n") + QString::fromStdString(formatDistance(75.0001)));
  EXPECT_EQ(cellOf(data, "2024-05-08")->toolTip, QStringLiteral("2024-05-08\n无记录"));

  // Wednesday: 54 columns, the last wholly after today; the one before holds today third.
  ASSERT_EQ(data.columns.size(), 54u);
  for (const auto& c : data.columns.back().cells) EXPECT_TRUE(c.key.empty());
  EXPECT_EQ(data.columns[52].cells[2].key, "2024-05-15");
  EXPECT_TRUE(data.columns[52].cells[3].key.empty());
  EXPECT_EQ(dateKeyOfDay(data.start), "2023-05-15");  // the Monday on or before today − 363
}

TEST_F(CalendarTest, TodayAsBestDayAndMondayAndMonthLabels) {
  now = sys_days{year{2024} / 3 / 4} + hours{4};  // a Monday
  addDay(0, 500);
  addDay(1, 100);
  const CalendarData data = calendarData(*store);
  ASSERT_EQ(data.columns.size(), 53u);
  EXPECT_EQ(data.columns.back().cells[0].key, "2024-03-04");
  EXPECT_EQ(data.columns.back().cells[0].ring, CellRing::best);
  EXPECT_TRUE(data.columns.back().cells[0].toolTip.endsWith(QStringLiteral("\n🏆 历史最佳")));
  for (int d = 1; d < 7; ++d) EXPECT_TRUE(data.columns.back().cells[d].key.empty());
  // The column of Monday 2024-02-26 follows 2024-02-19; 2024-03-04 begins March.
  EXPECT_EQ(data.columns.back().monthLabel, QStringLiteral("3月"));
  EXPECT_EQ(data.columns[data.columns.size() - 2].monthLabel, QString());
  EXPECT_EQ(data.columns[0].monthLabel,
            QStringLiteral("3月"));  // the first column is always labelled
  EXPECT_EQ(_shortDate(QStringLiteral("2026-03-05")), QStringLiteral("3月5日"));
  EXPECT_EQ(_shortDate(QStringLiteral("2026-03")), QStringLiteral("2026-03"));

  JourneyPage page(store.get(), nullptr);
  const QStringList texts = spokenTexts(&page);
  EXPECT_EQ(textStartingWith(texts, QStringLiteral("历史最佳 ")),
            QStringLiteral("历史最佳 3月4日 5.00 米"));
  EXPECT_TRUE(texts.contains(QStringLiteral("共 2 天有记录")));
  EXPECT_TRUE(texts.contains(QStringLiteral("历史最佳")));  // the legend's ring
}

// The count and the scale come from the store's kept statistics: new movement after a
// first look, today's or a past day's, moves them, and a date ahead of the clock (one set
// back) counts as any other.
TEST_F(CalendarTest, CountAndScaleFollowNewRecords) {
  addDay(1, 100);
  CalendarData data = calendarData(*store);
  EXPECT_EQ(data.count, 1);
  EXPECT_EQ(data.max, 100);
  addDay(0, 40);
  data = calendarData(*store);
  EXPECT_EQ(data.count, 2);
  EXPECT_EQ(cellOf(data, "2024-05-15")->level, 2);
  addDay(0, 160);  // today is now the best day
  addDay(5, 20);
  data = calendarData(*store);
  EXPECT_EQ(data.count, 3);
  EXPECT_EQ(data.max, 200);
  EXPECT_EQ(cellOf(data, "2024-05-14")->level, 3);  // half the best
  addDay(-3, 400);                                  // 2024-05-18, ahead of today
  data = calendarData(*store);
  EXPECT_EQ(data.count, 4);
  EXPECT_EQ(data.max, 400);
  EXPECT_EQ(cellOf(data, "2024-05-15")->level, 3);
  EXPECT_EQ(cellOf(data, "2024-05-18"), nullptr);
}

TEST_F(CalendarTest, EmptyStore) {
  JourneyPage page(store.get(), nullptr);
  const QStringList texts = spokenTexts(&page);
  EXPECT_TRUE(texts.contains(QStringLiteral("共 0 天有记录")));
  EXPECT_EQ(textStartingWith(texts, QStringLiteral("历史最佳")), QString());
}

// Every zone sees each UTC+8 day once, in order, ending at today's key, also across a
// daylight-saving change and where local midnight is far from UTC+8's.
TEST_F(CalendarTest, DaysStepByKeyInEveryZone) {
  struct Case {
    const char* zone;
    TimePoint at;
  } cases[] = {
      {"Asia/Shanghai", sys_days{year{2024} / 5 / 15} + hours{4}},
      {"America/New_York",
       sys_days{year{2024} / 3 / 10} + hours{7} + minutes{30}},  // just after the spring change
      {"America/New_York", sys_days{year{2024} / 11 / 3} + hours{15}},    // the autumn change
      {"Pacific/Kiritimati", sys_days{year{2024} / 5 / 15} + hours{11}},  // UTC+14
      {"Pacific/Kiritimati", sys_days{year{2024} / 5 / 15} + hours{15} + minutes{59}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedTimeZone tz(c.zone);
    now = c.at;
    const CalendarData data = calendarData(*store);
    std::vector<std::string> keys;
    for (const auto& col : data.columns)
      for (const auto& cell : col.cells)
        if (!cell.key.empty()) keys.push_back(cell.key);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), dateKey(now));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    for (size_t i = 1; i < keys.size(); ++i) {
      EXPECT_EQ(*dayOfDateKey(keys[i]) - *dayOfDateKey(keys[i - 1]), days{1}) << keys[i];
    }
    // The first key is a Monday, the grid holds 364 to 370 days.
    EXPECT_EQ(weekday{*dayOfDateKey(keys.front())}.iso_encoding(), 1u);
    EXPECT_GE(keys.size(), 364u);
    EXPECT_LE(keys.size(), 370u);
  }
}

}  // namespace

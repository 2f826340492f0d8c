// The hours page and the range lists it shares with the input statistics page.
#include <QTest>

#include "core/format.h"
#include "stats_pages_fixture.h"
#include "support/time_zone.h"
#include "ui/pages/hours_page.h"
#include "ui/widgets/hour_heat_bar.h"

// Calls HoursPage's _topHours and _verdict directly, so a test can feed them hand-made hours and
// averages without a store or a page.
struct HoursPageProbe {
  static std::vector<PeakHour> topHours(const std::array<double, 24>& hours) {
    return HoursPage::_topHours(hours);
  }
  // The average of the working days goes in first and the weekend's second; swapping them would
  // turn the verdict round.
  static QString verdict(const std::vector<PeakHour>& peaks, double a, double b) {
    return HoursPage::_verdict(peaks, a, b);
  }
};

namespace {

// Expected texts go through the same formatter as the page, so the tests check which amount is
// shown and leave its wording to the formatter.
QString dist(double cm) { return QString::fromStdString(formatDistance(cm)); }

class RangeLists : public StatsPageTest {};

// (range, stored dates, now, time zone) → the first and last date and the count.
TEST_F(RangeLists, StepByCalendarDateFromTodaysKeyInEveryZone) {
  struct Case {
    const char* zone;
    HistoryRange range;
    std::vector<std::tuple<int, int, int>> stored;
    std::chrono::system_clock::time_point now;
    const char* first;
    const char* last;
    size_t count;
  };
  const auto morning = shanghai(2025, 3, 17, 10);
  // 00:30 at UTC+8 is still the 16th in Los Angeles and already late on the 17th in Kiribati.
  const auto justAfterMidnight = shanghai(2025, 3, 17, 0, 30);
  // Fixed ranges count today as their last day: 7 days back from the 17th begin on the 11th, not
  // the 10th. The full range runs from the oldest stored date to today with the empty days
  // between, so the 10th to the 17th gives 8, and it stops at 400 days, which is why a record from
  // November 2023 yields 2024-02-12. With nothing stored it is empty.
  const std::vector<Case> cases = {
      {"Asia/Shanghai",
       HistoryRange::today,
       {{2025, 3, 17}},
       morning,
       "2025-03-17",
       "2025-03-17",
       1},
      {"Asia/Shanghai", HistoryRange::week, {}, morning, "2025-03-11", "2025-03-17", 7},
      {"Asia/Shanghai", HistoryRange::month, {}, morning, "2025-02-16", "2025-03-17", 30},
      {"Asia/Shanghai", HistoryRange::quarter, {}, morning, "2024-12-18", "2025-03-17", 90},
      {"Asia/Shanghai",
       HistoryRange::all,
       {{2025, 3, 10}, {2025, 3, 12}},
       morning,
       "2025-03-10",
       "2025-03-17",
       8},
      {"Asia/Shanghai",
       HistoryRange::all,
       {{2023, 11, 3}},
       morning,
       "2024-02-12",
       "2025-03-17",
       400},
      {"Asia/Shanghai", HistoryRange::all, {}, morning, "", "", 0},
      {"America/Los_Angeles",
       HistoryRange::week,
       {},
       justAfterMidnight,
       "2025-03-11",
       "2025-03-17",
       7},
      {"America/Los_Angeles",
       HistoryRange::all,
       {{2025, 3, 16}},
       justAfterMidnight,
       "2025-03-16",
       "2025-03-17",
       2},
      {"Pacific/Kiritimati",
       HistoryRange::month,
       {},
       justAfterMidnight,
       "2025-02-16",
       "2025-03-17",
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.first + " " + std::to_string(c.count));
    // Each case needs a fresh store. The dates of an earlier case would otherwise stretch the full
    // range of a later one: the case that expects 0 days comes right after the one that stores
    // 2023-11-03.
    TearDown();
    SetUp();
    ScopedTimeZone zone(c.zone);
    _now = c.now;
    for (auto [y, m, d] : c.stored) put(y, m, d, 12, 100);
    const auto days = daysForRange(*_store, c.range);
    ASSERT_EQ(days.size(), c.count);
    // front() and back() must not be called on an empty list, so the case with no days ends here
    // and its empty date strings are never compared.
    if (c.count == 0) continue;
    EXPECT_EQ(days.front()->date, c.first);
    EXPECT_EQ(days.back()->date, c.last);
    // The count and both ends would still match if one date came twice and another were missing,
    // so every neighbouring pair must lie exactly one day apart.
    for (size_t i = 1; i < days.size(); ++i) {
      EXPECT_EQ(*dayOfDateKey(days[i]->date) - *dayOfDateKey(days[i - 1]->date),
                std::chrono::days{1});
    }
  }
}

class HoursPageTest : public StatsPageTest {};

TEST_F(HoursPageTest, FiguresMatchHandComputedPeaksAndSplit) {
  // The 10th and 11th are a Monday and a Tuesday, the 15th is a Saturday. Each hour used gets
  // movement on two different days, so a chip is right only if the page sums over days.
  put(2025, 3, 10, 9, 10000);
  put(2025, 3, 10, 14, 4000);
  put(2025, 3, 11, 9, 6000);
  put(2025, 3, 11, 20, 8000);
  put(2025, 3, 15, 14, 6000);
  put(2025, 3, 15, 20, 4000);
  HoursPage page(_store.get());
  EXPECT_EQ(page.range(), HistoryRange::month);
  EXPECT_EQ(page.hoursHeading(), QStringLiteral("最近 30 天累计"));
  // Hour sums: 9 → 16000, 20 → 12000, 14 → 10000.
  EXPECT_EQ(page.chipTexts(), (QStringList{QStringLiteral("9 点 · ") + dist(16000),
                                           QStringLiteral("20 点 · ") + dist(12000),
                                           QStringLiteral("14 点 · ") + dist(10000)}));
  // Working days 14000 and 14000 → 14000; the Saturday 10000: 4000 ÷ 24000 ≈ 0.167.
  EXPECT_EQ(page.workCard()->subtitle(), QStringLiteral("2 天有记录"));
  // The divisor is the number of days with a record, not the working days in the range: 28000 over
  // 2 days gives 14000.
  EXPECT_EQ(page.workCard()->average(), dist(14000));
  EXPECT_EQ(page.weekendCard()->subtitle(), QStringLiteral("1 天有记录"));
  EXPECT_EQ(page.weekendCard()->average(), dist(10000));
  EXPECT_EQ(page.verdictText(),
            QStringLiteral("工作日明显用得更多（日均 %1），像是工作驱动的使用，高峰在 9 点。")
                .arg(dist(14000)));
  // The page is never shown, so isVisible() would be false for its cards in either state;
  // isHidden() tells whether a card itself was hidden.
  EXPECT_TRUE(page.emptyCard()->isHidden());

  // 7 days (11th–17th) leave out Monday the 10th.
  page.selector()->segment(1)->click();
  EXPECT_EQ(page.range(), HistoryRange::week);
  EXPECT_EQ(page.hoursHeading(), QStringLiteral("最近 7 天累计"));
  EXPECT_EQ(page.workCard()->subtitle(), QStringLiteral("1 天有记录"));
  // Without the 10th, hour 9 drops from 16000 to 6000 and hour 14 from 10000 to 6000, while hour
  // 20 keeps 8000 + 4000 and takes the lead.
  EXPECT_EQ(page.chipTexts().front(), QStringLiteral("20 点 · ") + dist(12000));
}

TEST_F(HoursPageTest, VerdictThresholdsAndTies) {
  const std::vector<PeakHour> peak = {{500, 8}};
  struct Case {
    double a, b;
    QString text;
  };
  const QString similar = QStringLiteral("工作日和周末的使用强度差不多，最常在 8 点用电脑。");
  // The deciding figure is the difference over the sum. 3000 ÷ 23000 ≈ 0.130 still counts as
  // similar, 4000 ÷ 24000 ≈ 0.167 no longer does, and a side with no use at all gives 1. The text
  // names the larger average.
  const std::vector<Case> cases = {
      {12000, 10000, similar},  // ≈ 0.091
      {13000, 10000, similar},  // ≈ 0.130
      {10000, 10000, similar},
      {14000, 10000,
       QStringLiteral("工作日明显用得更多（日均 %1），像是工作驱动的使用，高峰在 8 点。")
           .arg(dist(14000))},
      {5000, 0,
       QStringLiteral("工作日明显用得更多（日均 %1），像是工作驱动的使用，高峰在 8 点。")
           .arg(dist(5000))},
      {0, 7000,
       QStringLiteral("周末用得更多（日均 %1），更像是休闲时间在刷，高峰在 8 点。")
           .arg(dist(7000))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoursPageProbe::verdict(peak, c.a, c.b), c.text) << c.a << " " << c.b;
  }
  // An empty peak list decides alone, even when both averages are above zero.
  EXPECT_EQ(HoursPageProbe::verdict({}, 100, 100), QStringLiteral("暂无数据。"));

  std::array<double, 24> hours{};
  hours[15] = 300;
  hours[7] = 300;
  // Equal sums are ordered by the earlier hour, and hours without movement are left out instead of
  // filling up the list.
  EXPECT_EQ(HoursPageProbe::topHours(hours), (std::vector<PeakHour>{{300, 7}, {300, 15}}));
  // Hour 3 now has movement too but comes fourth, so it checks that the list ends after three.
  hours[3] = 10;
  hours[22] = 900;
  EXPECT_EQ(HoursPageProbe::topHours(hours),
            (std::vector<PeakHour>{{900, 22}, {300, 7}, {300, 15}}));
}

TEST_F(HoursPageTest, EmptyStatesAndDistanceWithoutHours) {
  {
    HoursPage page(_store.get());
    page.selector()->segment(4)->click();  // 全部, nothing stored
    EXPECT_FALSE(page.emptyCard()->isHidden());
    EXPECT_EQ(page.emptyCard()->title(), QStringLiteral("还没有足够的数据"));
  }
  // Today before and after the first movement.
  HoursPage page(_store.get());
  page.selector()->segment(0)->click();
  EXPECT_FALSE(page.emptyCard()->isHidden());
  put(2025, 3, 17, 9, 800);
  page.refresh();
  EXPECT_TRUE(page.emptyCard()->isHidden());
  EXPECT_EQ(page.workCard()->subtitle(), QStringLiteral("1 天有记录"));
  EXPECT_EQ(page.weekendCard()->subtitle(), QStringLiteral("0 天有记录"));
  // With no weekend day to divide by, the card shows a dash and not a distance of zero.
  EXPECT_EQ(page.weekendCard()->average(), QStringLiteral("—"));

  // Distance kept without hour slots: a total but no peak.
  _store->recordFor(shanghai(2025, 3, 16, 12))->cm = 5000;
  page.selector()->segment(1)->click();
  // The 17th still holds its 800 in hour 9, which alone would give a chip. Clearing the slots
  // while the total stays leaves a week with distance on two days and no hour to name.
  _store->recordFor(_now)->byHour = {};
  page.refresh();
  EXPECT_TRUE(page.chipTexts().isEmpty());
  EXPECT_EQ(page.verdictText(), QStringLiteral("暂无数据。"));
}

}  // namespace

// The bar chart's labels, tones and tooltips, and the hour bars, at a fixed clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "core/date_time.h"
#include "core/format.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/grow_bar.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/widget_clock.h"
#include "widget_test_app.h"

// Checks the daily chart and the hour bars through the values they report for each column or hour,
// such as heights, tones, labels and tooltips, not through pixels. The fixture fixes the clock at
// 09:30 on 2025-03-16 before each test and clears it afterwards, and daysEndingToday dates its
// records to that same day, so "today" and the current hour agree between data and widgets. The
// probe calls the axis label rule directly, without building a chart. Bar growth is moved on by
// hand, through the delay and the animation time, instead of being waited for.
struct DailyBarChartProbe {
  static QString label(const DayRecord& day, int weekday, int index, int count) {
    return DailyBarChart::_label(day, weekday, index, count);
  }
};

namespace {

using Tone = DailyBarChart::Tone;

// 2025-03-16 (a Sunday) 09:30 at UTC+8; the tests run with TZ=Asia/Shanghai.
std::chrono::system_clock::time_point fixedNow() {
  // The zone is given explicitly, so the instant is 01:30 UTC on any machine; only reading it back
  // as hour 9 depends on the local zone.
  const QDateTime t(QDate(2025, 3, 16), QTime(9, 30), QTimeZone("Asia/Shanghai"));
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// n days ending today, each with the given distances (oldest first).
std::vector<DayRecord> daysEndingToday(std::vector<double> cms) {
  std::vector<DayRecord> out;
  const QDate today(2025, 3, 16);
  const int n = int(cms.size());
  for (int i = 0; i < n; ++i) {
    DayRecord d;
    // The offset runs from 1 - n up to 0. With six days, i = 0 gives -5, which is 2025-03-11, and
    // i = 5 gives today. An empty list gives no records.
    d.date = today.addDays(i - n + 1).toString(Qt::ISODate).toStdString();
    d.cm = cms[size_t(i)];
    out.push_back(d);
  }
  return out;
}

class Charts : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    WidgetClock::setOverride(fixedNow);
  }
  void TearDown() override { WidgetClock::setOverride({}); }
};

TEST_F(Charts, AxisLabelsByNumberOfDays) {
  DayRecord d;
  d.date = "2025-03-07";
  // Up to seven days show the weekday, which comes from the argument and not from the date:
  // 2025-03-07 is a Friday, yet weekday 1 gives "一".
  EXPECT_EQ(DailyBarChartProbe::label(d, 1, 0, 7), "一");
  EXPECT_EQ(DailyBarChartProbe::label(d, 6, 3, 7), "六");
  EXPECT_EQ(DailyBarChartProbe::label(d, 7, 6, 1), "日");
  // From 8 to 14 days each column shows month/day without leading zeros.
  EXPECT_EQ(DailyBarChartProbe::label(d, 5, 0, 8), "3/7");
  EXPECT_EQ(DailyBarChartProbe::label(d, 5, 13, 14), "3/7");
  auto labelled = [&](int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
      if (!DailyBarChartProbe::label(d, 1, i, n).isEmpty()) out.push_back(i);
    return out;
  };
  // From 15 days on, labels go on every fifth column counted back from the last, plus the first
  // column. For 17 days that is 16, 11, 6, 1 and then 0, so the first two labels sit side by side.
  EXPECT_EQ(labelled(15), (std::vector<int>{0, 4, 9, 14}));
  EXPECT_EQ(labelled(30), (std::vector<int>{0, 4, 9, 14, 19, 24, 29}));
  EXPECT_EQ(labelled(17), (std::vector<int>{0, 1, 6, 11, 16}));
}

TEST_F(Charts, TodayAndTheBestDayStandOut) {
  // Six days ending today; today is also the best day.
  auto days = daysEndingToday({100, 550, 0, 1, 200, 1000});
  DailyBarChart chart(days, 196, 26, std::string("2025-03-16"));
  chart.resize(300, 196);
  ASSERT_EQ(chart.columnCount(), 6);
  EXPECT_EQ(chart.barAreaHeight(), 154);

  const auto best = chart.column(5);
  // The best day's tone wins over today's when both fall on one column; the bold axis label still
  // marks today.
  EXPECT_EQ(best.tone, Tone::highlighted);
  EXPECT_EQ(best.valueText, QString::fromStdString(formatCompact(1000)));
  EXPECT_TRUE(best.axisBold);  // today, whatever else
  EXPECT_EQ(best.axisText, "日");
  EXPECT_EQ(best.toolTip,
            "2025-03-16\n" + QString::fromStdString(formatDistance(1000)) + "\n🏆 历史最佳");
  EXPECT_EQ(best.barHeight, 154);

  const auto exactlyHalfAndMore = chart.column(1);  // 0.55 of the maximum: no label
  EXPECT_EQ(exactlyHalfAndMore.tone, Tone::normal);
  EXPECT_EQ(exactlyHalfAndMore.valueText, "");
  EXPECT_EQ(chart.column(2).barHeight, 2);  // an empty day still shows
  // 1 of 1000 over 154 px would be about 0.15 px, so a positive day is raised to 4 px, which keeps
  // it apart from the 2 px of an empty day.
  EXPECT_EQ(chart.column(3).barHeight, 4);  // small but positive
  EXPECT_EQ(chart.column(0).toolTip, "2025-03-11\n" + QString::fromStdString(formatDistance(100)));
  EXPECT_FALSE(chart.column(0).axisBold);
  EXPECT_EQ(chart.column(0).axisText, "二");

  // A best day outside the shown days highlights nothing; today keeps its own look.
  chart.setData(days, 196, 26, std::string("2024-01-01"));
  EXPECT_EQ(chart.column(5).tone, Tone::today);
  // One line break means date and distance only, without the line for the best day.
  EXPECT_EQ(chart.column(5).toolTip.count('\n'), 1);
}

TEST_F(Charts, AllZeroDays) {
  // The largest value is zero here, so there is nothing to scale by, and each bar must fall back
  // to the empty height.
  DailyBarChart chart(daysEndingToday(std::vector<double>(10, 0)), 210, 18, std::nullopt);
  for (int i = 0; i < chart.columnCount(); ++i) {
    const auto c = chart.column(i);
    EXPECT_EQ(c.barHeight, 2) << i;
    EXPECT_EQ(c.valueText, "") << i;
    EXPECT_EQ(c.tone, i == 9 ? Tone::today : Tone::normal) << i;
  }
  EXPECT_TRUE(chart.column(9).axisBold);
  EXPECT_EQ(chart.column(9).axisText, "3/16");
}

TEST_F(Charts, RebuildKeepsTheBarsOfDaysThatStay) {
  auto days = daysEndingToday({100, 200, 300});
  DailyBarChart chart(days, 196, 26, std::nullopt);
  GrowBar* kept = chart.columnBar(2);
  ASSERT_TRUE(kept);
  // Ends the start delay by hand, and the next line moves the growth to 420 ms, where the bar has
  // its full height.
  kept->fireDelay();
  kept->animation()->setCurrentTime(420);
  EXPECT_EQ(kept->currentHeight(), 154);

  // One day later: the first day leaves, a new day comes, the others stay.
  auto next = days;
  next.erase(next.begin());
  DayRecord fresh;
  fresh.date = "2025-03-17";
  fresh.cm = 600;
  next.push_back(fresh);
  chart.setData(next, 196, 26, std::nullopt);
  ASSERT_EQ(chart.columnCount(), 3);
  // The bar follows its date, not its position: 2025-03-16 was column 2 and is now column 1, with
  // the same widget.
  EXPECT_EQ(chart.columnBar(1), kept);
  EXPECT_FALSE(kept->waitingForDelay());  // no delay the second time
  EXPECT_EQ(kept->currentHeight(), 154);  // glides from where it stood
  // The new maximum is 600, so the day with 300 now aims for half the area, 77 px.
  EXPECT_EQ(kept->targetHeight(), 154 * 0.5);
  GrowBar* added = chart.columnBar(2);
  EXPECT_TRUE(added->waitingForDelay());  // grows from zero after 80 ms
  EXPECT_EQ(added->currentHeight(), 0);
}

TEST_F(Charts, HourBarWithAllZeros) {
  HourHeatBar heat({}, true);
  EXPECT_EQ(heat.currentHour(), 9);
  EXPECT_EQ(heat.legendText(), "今天还没有数据");
  // With no positive hour there is no peak, and -1 says so.
  EXPECT_EQ(heat.peakHour(), -1);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(heat.barHeightOf(h), 3) << h;
    EXPECT_EQ(heat.barOpacityOf(h), 0) << h;  // the track colour
  }
  EXPECT_EQ(heat.labelOf(9), "9");
  EXPECT_TRUE(heat.labelEmphasised(9));
  EXPECT_FALSE(heat.labelEmphasised(12));
  EXPECT_EQ(heat.labelOf(10), "");
  EXPECT_TRUE(heat.outlined(9));
  EXPECT_EQ(heat.toolTipOf(9),
            QString("9:00 \u2013 9:59\n") + QString::fromStdString(formatDistance(0)));
}

TEST_F(Charts, HourBarNamesTheEarliestPeakAndScalesBars) {
  std::array<double, 24> v{};
  v[8] = 500;
  v[14] = 1000;
  v[20] = 1000;
  v[3] = 1;
  HourHeatBar heat(v, false);
  // Hours 14 and 20 tie at 1000, and the earlier one is named.
  EXPECT_EQ(heat.peakHour(), 14);
  EXPECT_EQ(heat.legendText(), "最活跃 14 点 · " + QString::fromStdString(formatDistance(1000)));
  EXPECT_EQ(heat.barHeightOf(14), 52);
  // Half of the peak gives half of the 52 px. Hour 3, at 1 of 1000, would be about 0.05 px and is
  // held at the 3 px minimum.
  EXPECT_EQ(heat.barHeightOf(8), 26);
  EXPECT_EQ(heat.barHeightOf(3), 3);
  // Opacity is not proportional to the value: half of the peak gives 0.65, while the peak itself
  // gives 1.
  EXPECT_NEAR(heat.barOpacityOf(8), 0.65, 1e-12);
  EXPECT_EQ(heat.barOpacityOf(14), 1);
  for (int h = 0; h < 24; ++h) EXPECT_FALSE(heat.outlined(h)) << h;
  EXPECT_TRUE(heat.labelEmphasised(9));  // the hour label keeps its emphasis

  GrowBar* bar = heat.bar(23);
  // The last hour waits longest, 322 ms, so it is still waiting when checked here.
  EXPECT_TRUE(bar->waitingForDelay());  // 23 × 14 ms
  heat.setData(v, true);
  // New data must reuse the bar of each hour, not replace the widget.
  EXPECT_EQ(heat.bar(23), bar);
}

}  // namespace

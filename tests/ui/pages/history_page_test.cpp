// The history page with its tiles, chart, detail table and the custom range picked in the
// date picker.
#include <QTest>

#include "core/format.h"
#include "stats_pages_fixture.h"
#include "support/time_zone.h"
#include "ui/pages/history_page.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/stat_card.h"

struct HistoryPageProbe {
  static std::vector<OdrixStore::DayRef> customDays(const OdrixStore& store,
                                                    const std::optional<QDateTime>& from,
                                                    const std::optional<QDateTime>& to) {
    return HistoryPage::_customDays(store, from, to);
  }
};

namespace {

QString dist(double cm) { return QString::fromStdString(formatDistance(cm)); }
QDateTime local(int y, int m, int d, int h = 0, int min = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min));
}

class HistoryPageTest : public StatsPageTest {
 protected:
  // The picker the last click opened, over the page's window.
  DatePickerDialog* openPicker(QWidget* window) {
    const auto dialogs = DialogHost::openDialogs(window);
    if (dialogs.isEmpty()) return nullptr;
    return dialogs.last()->findChild<DatePickerDialog*>();
  }
  void clickDay(DatePickerDialog* picker, int day) {
    QTest::mouseClick(picker->grid(), Qt::LeftButton, {}, picker->dayRect(day).center());
  }
};

TEST_F(HistoryPageTest, TilesChartAndDetailOfTheWeek) {
  // 13th and 15th tie for the range's best; the 13th is also the best of all days.
  put(2025, 3, 13, 9, 30000, {.clicks = 12, .wheel = 40});
  put(2025, 3, 15, 9, 30000, {.clicks = 3});
  put(2025, 3, 17, 8, 15000, {.wheel = 20});
  put(2025, 3, 1, 8, 20000);  // outside the week
  HistoryPage page(_store.get());
  page.resize(900, 700);
  EXPECT_EQ(page.headerNote(), QStringLiteral("2025-03-11 至 2025-03-17"));
  EXPECT_TRUE(page.customRow()->isHidden());
  const auto tiles = page.tiles();
  EXPECT_EQ(tiles[0]->label(), QStringLiteral("最近 7 天合计"));
  EXPECT_EQ(tiles[0]->value(), dist(75000));
  EXPECT_EQ(tiles[0]->footnote(), QString::fromStdString(funComparison(75000)));
  EXPECT_EQ(tiles[1]->value(), QStringLiteral("3 天"));
  EXPECT_EQ(tiles[1]->footnote(), QStringLiteral("日均 ") + dist(25000));
  EXPECT_EQ(tiles[2]->value(), dist(30000));
  EXPECT_EQ(tiles[2]->footnote(), QStringLiteral("2025-03-13 · 全史纪录"));
  EXPECT_EQ(tiles[3]->value(),
            QString::fromStdString(formatRevolutions(60)) + QStringLiteral(" 圈"));
  EXPECT_EQ(tiles[3]->footnote(), QStringLiteral("点击 15 次"));
  EXPECT_EQ(page.chartDayCount(), QStringLiteral("7 天"));
  EXPECT_EQ(page.chart()->columnCount(), 7);
  EXPECT_EQ(page.hoursNote(), QStringLiteral("最近 7 天累计，看出你长期的作息规律"));

  const auto& rows = page.detail()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].date, QStringLiteral("03-17"));
  EXPECT_EQ(rows[0].weekday, QStringLiteral("周一"));
  EXPECT_TRUE(rows[0].today);
  EXPECT_DOUBLE_EQ(rows[0].share, 0.2);
  EXPECT_EQ(rows[1].date, QStringLiteral("03-15"));
  EXPECT_EQ(rows[1].weekday, QStringLiteral("周六"));
  EXPECT_FALSE(rows[1].today);
  EXPECT_EQ(rows[2].clicks, QStringLiteral("12"));

  // A better day elsewhere drops the mark of the all-time record.
  put(2025, 2, 2, 9, 90000);
  page.refresh();
  EXPECT_EQ(tiles[2]->footnote(), QStringLiteral("2025-03-13"));
}

TEST_F(HistoryPageTest, RangeWithoutDistanceAndTileRows) {
  HistoryPage page(_store.get());
  page.resize(900, 900);
  page.show();
  const auto tiles = page.tiles();
  EXPECT_EQ(tiles[0]->value(), dist(0));
  EXPECT_EQ(tiles[1]->value(), QStringLiteral("0 天"));
  EXPECT_EQ(tiles[2]->value(), QStringLiteral("—"));
  EXPECT_EQ(tiles[2]->footnote(), QStringLiteral("暂无"));
  EXPECT_TRUE(page.detailEmptyShown());
  EXPECT_TRUE(page.emptyCard()->isHidden());

  for (auto [width, perRow] : {std::pair{719, 2}, std::pair{720, 4}}) {
    page.tileGrid()->resize(width, page.tileGrid()->heightForWidth(width));
    EXPECT_EQ(page.tilesPerRow(), perRow) << width;
    // The third tile starts a second row only with two per row.
    EXPECT_EQ(tiles[2]->geometry().top() > 0, perRow == 2) << width;
    EXPECT_EQ(tiles[1]->geometry().left() - tiles[0]->geometry().right() - 1, 12) << width;
  }
}

// (from, to) → the dates of the custom range: inclusive, either order, at most 366.
TEST_F(HistoryPageTest, CustomDaysAreInclusiveCalendarDates) {
  struct Case {
    const char* zone;
    QDateTime from, to;
    size_t count;
    const char* first;
    const char* last;
  };
  const std::vector<Case> cases = {
      {"Asia/Shanghai", local(2025, 3, 7, 15), local(2025, 3, 7, 9), 1, "2025-03-07", "2025-03-07"},
      {"Asia/Shanghai", local(2025, 3, 1), local(2025, 3, 31, 22), 31, "2025-03-01", "2025-03-31"},
      // A start after the end, by date: swapped.
      {"Asia/Shanghai", local(2025, 3, 9, 0, 30), local(2025, 3, 8, 23), 2, "2025-03-08",
       "2025-03-09"},
      // 400 dates stop 365 days after the start.
      {"Asia/Shanghai", local(2024, 1, 1), local(2025, 2, 3), 366, "2024-01-01", "2024-12-31"},
      // East and west of UTC+8 the picked dates are still the dates shown.
      {"Australia/Brisbane", local(2025, 3, 8), local(2025, 3, 10), 3, "2025-03-08", "2025-03-10"},
      {"America/New_York", local(2025, 3, 10, 23, 30), local(2025, 3, 8), 3, "2025-03-08",
       "2025-03-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.first + " " + c.last);
    ScopedTimeZone zone(c.zone);
    const auto days = HistoryPageProbe::customDays(*_store, c.from, c.to);
    ASSERT_EQ(days.size(), c.count);
    EXPECT_EQ(days.front()->date, c.first);
    EXPECT_EQ(days.back()->date, c.last);
  }
  EXPECT_TRUE(HistoryPageProbe::customDays(*_store, local(2025, 3, 1), std::nullopt).empty());
}

TEST_F(HistoryPageTest, CustomModeBeforeAnyDate) {
  put(2025, 3, 12, 9, 3000);
  HistoryPage page(_store.get());
  page.selector()->segment(2)->click();
  EXPECT_EQ(page.headerNote(), QStringLiteral("还没有记录"));
  EXPECT_EQ(page.startButton()->text(), QStringLiteral("开始日期"));
  EXPECT_EQ(page.endButton()->text(), QStringLiteral("结束日期"));
  EXPECT_FALSE(page.emptyCard()->isHidden());
  EXPECT_EQ(page.emptyCard()->title(), QStringLiteral("还没有历史数据"));
}

TEST_F(HistoryPageTest, PickingDatesThroughThePicker) {
  put(2025, 2, 10, 9, 1000);
  put(2025, 3, 12, 9, 3000);
  QWidget window;
  window.resize(1000, 800);
  auto* page = new HistoryPage(_store.get(), &window);
  page->resize(1000, 800);
  window.show();
  page->selector()->segment(2)->click();

  // Only a start: the end becomes the moment of picking.
  page->startButton()->click();
  DatePickerDialog* picker = openPicker(&window);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->viewMonth(), 3);
  EXPECT_FALSE(picker->nextButton()->isEnabled());
  EXPECT_FALSE(picker->dayEnabled(18));  // after today
  picker->previousButton()->click();
  EXPECT_EQ(picker->monthTitle(), QStringLiteral("二月"));
  clickDay(picker, 10);
  EXPECT_EQ(picker->summaryText(), QStringLiteral("2025 年 2 月 10 日 · 周一"));
  picker->confirmButton()->click();
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("2025-02-10"));
  EXPECT_EQ(page->endButton()->text(), QStringLiteral("2025-03-17"));
  EXPECT_EQ(page->headerNote(), QStringLiteral("2025-02-10 至 2025-03-17"));
  EXPECT_EQ(page->chartDayCount(), QStringLiteral("36 天"));
  EXPECT_EQ(
      page->chartNote(),
      QStringLiteral("该时段共 36 天，超过柱状图上限 30 天。\n汇总和下方明细仍按完整时段计算。"));
  EXPECT_TRUE(page->chart()->isHidden());
  EXPECT_EQ(page->detail()->rows().size(), 2u);
  EXPECT_EQ(page->tiles()[0]->value(), dist(4000));

  // An end before the start: the range runs from the end to the start.
  page->endButton()->click();
  picker = openPicker(&window);
  ASSERT_NE(picker, nullptr);
  picker->showMonth(2025, 2);
  EXPECT_FALSE(picker->dayEnabled(9));  // before the start
  clickDay(picker, 20);
  picker->confirmButton()->click();
  EXPECT_EQ(page->headerNote(), QStringLiteral("2025-02-10 至 2025-02-20"));
  EXPECT_EQ(page->chart()->columnCount(), 11);

  // Cancel changes nothing.
  page->startButton()->click();
  picker = openPicker(&window);
  ASSERT_NE(picker, nullptr);
  clickDay(picker, 3);
  picker->cancelButton()->click();
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("2025-02-10"));

  // Back in 7 days and again in custom: the range is kept.
  page->selector()->segment(0)->click();
  page->selector()->segment(2)->click();
  EXPECT_EQ(page->headerNote(), QStringLiteral("2025-02-10 至 2025-02-20"));
}

// West of UTC+8 in the evening today's date key is tomorrow here: a range of "today" must
// still reach the live record.
TEST_F(HistoryPageTest, TheLiveDayIsReachableWestOfUtcPlus8) {
  ScopedTimeZone zone("America/New_York");
  _now = shanghai(2025, 3, 17, 8);  // 20:00 on 16 March in New York
  put(2025, 3, 17, 8, 4200);
  QWidget window;
  window.resize(1000, 800);
  auto* page = new HistoryPage(_store.get(), &window);
  page->resize(1000, 800);
  window.show();
  page->selector()->segment(2)->click();

  page->startButton()->click();
  DatePickerDialog* picker = openPicker(&window);
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->dayEnabled(17));
  EXPECT_FALSE(picker->dayEnabled(18));
  clickDay(picker, 17);
  picker->confirmButton()->click();
  EXPECT_EQ(page->headerNote(), QStringLiteral("2025-03-17 至 2025-03-17"));
  EXPECT_EQ(page->tiles()[0]->value(), dist(4200));
}

TEST_F(HistoryPageTest, PickerBoundsAndDisabledDays) {
  const QDate today(2025, 3, 17);
  const QDateTime now = local(2025, 3, 17, 10);
  {
    DatePickerDialog picker(local(2020, 1, 15, 9), QDate(2020, 1, 1).startOfDay(), now, today);
    EXPECT_FALSE(picker.previousButton()->isEnabled());
    EXPECT_TRUE(picker.nextButton()->isEnabled());
    EXPECT_TRUE(picker.dayEnabled(1));  // 1 January 2020 itself
    picker.tapDay(1);
    EXPECT_EQ(picker.selected().date(), QDate(2020, 1, 1));
    picker.nextButton()->click();
    EXPECT_EQ(picker.monthTitle(), QStringLiteral("二月"));
    EXPECT_EQ(picker.selected().date(), QDate(2020, 1, 1));  // moving never changes it
    picker.showMonth(2019, 12);
    picker.nextButton()->click();
    EXPECT_EQ(picker.viewYear(), 2020);
    EXPECT_EQ(picker.viewMonth(), 1);
  }
  {
    // The start picked without tapping a day is a moment, not a midnight: its own day is
    // before `first`, the days after it are selectable, days after today are not.
    DatePickerDialog picker(now, local(2025, 3, 12, 14, 5), now, today);
    struct Case {
      int day;
      bool enabled;
    };
    for (Case c :
         {Case{11, false}, Case{12, false}, Case{13, true}, Case{17, true}, Case{18, false}}) {
      EXPECT_EQ(picker.dayEnabled(c.day), c.enabled) << c.day;
    }
    picker.tapDay(18);  // disabled: ignored
    EXPECT_EQ(picker.selected(), now);
    EXPECT_FALSE(picker.previousButton()->isEnabled());
    EXPECT_FALSE(picker.nextButton()->isEnabled());
    EXPECT_EQ(picker.summaryText(), QStringLiteral("2025 年 3 月 17 日 · 周一"));
  }
}

}  // namespace

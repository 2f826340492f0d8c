#include <QTimer>
#include <QVariantAnimation>

#include "core/format.h"
#include "pages_fixture.h"
#include "support/config_door.h"
#include "ui/pages/overview_page.h"
#include "ui/widgets/confetti_burst.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/stat_card.h"

namespace {

class OverviewTest : public PagesTest {};

TEST_F(OverviewTest, BannerOnlyWhenTheCountRisesWhileShown) {
  fixtureConfig(*store).goalCm = 1000;
  addDay(0, 1200);
  OverviewPage page(store.get(), nullptr, {}, 2);
  page.resize(1000, 800);
  page.show();
  // First show: the count is already 2, nothing is celebrated.
  EXPECT_FALSE(page.bannerVisible());
  EXPECT_FALSE(page.confetti()->bursting());
  page.setGoalHitCount(2);
  page.refresh();
  EXPECT_FALSE(page.bannerVisible());
  EXPECT_FALSE(page.confetti()->bursting());

  page.setGoalHitCount(3);
  EXPECT_TRUE(page.bannerVisible());
  EXPECT_EQ(page.bannerText(), QStringLiteral("今日目标 10.00 米 已达成，继续保持！"));
  EXPECT_TRUE(page.confetti()->bursting());
  EXPECT_TRUE(page.bannerTimer()->isActive());
  EXPECT_EQ(page.bannerTimer()->interval(), 3000);

  // A rebuild with the same count keeps the banner and its timer as they are.
  page.refresh();
  page.setGoalHitCount(3);
  EXPECT_TRUE(page.bannerVisible());

  // The timer running out hides it.
  page.bannerTimer()->start(0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(page.bannerVisible());

  // A new page (the user came back) shows no banner for the count it is given.
  OverviewPage again(store.get(), nullptr, {}, 4);
  again.show();
  EXPECT_FALSE(again.bannerVisible());
  EXPECT_FALSE(again.confetti()->bursting());
}

TEST_F(OverviewTest, PercentLineAndRingAroundTheGoal) {
  struct Case {
    double goal, today;
    QString percent;
    double ring;
  } cases[] = {
      {1000, 1500, QStringLiteral("目标达成，超额 50%"), 1.5},
      {1000, 3000, QStringLiteral("目标达成，超额 200%"), 3.0},
      {1000, 1000, QStringLiteral("目标达成，超额 0%"), 1.0},
      {1000, 996, QStringLiteral("已完成 100%"), 0.996},
      {0, 500, QStringLiteral("—"), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent.toStdString());
    store = openStore();
    fixtureConfig(*store).goalCm = c.goal;
    store->today()->cm = c.today;
    OverviewPage page(store.get(), nullptr, {}, 0);
    EXPECT_EQ(page.percentText(), c.percent);
    EXPECT_DOUBLE_EQ(page.ring()->targetProgress(), c.ring);
    EXPECT_EQ(page.ring()->caption(),
              c.goal > 0 ? QStringLiteral("目标 10.00 米") : QStringLiteral("未设目标"));
    store->today()->cm = 0;
  }
}

TEST_F(OverviewTest, ComparisonLine) {
  addDay(1, 800);
  addDay(2, 300);
  {
    store->today()->cm = 0;
    OverviewPage page(store.get(), nullptr, {}, 0);
    EXPECT_EQ(page.comparisonText(), QString());  // nothing moved today
  }
  store->today()->cm = 500;  // two other days: no share, the gap to the best
  {
    OverviewPage page(store.get(), nullptr, {}, 0);
    EXPECT_EQ(page.comparisonText(), QStringLiteral("距历史最佳还差 3.00 米"));
  }
  store->today()->cm = 900;  // the old best is named, not today's distance
  {
    OverviewPage page(store.get(), nullptr, {}, 0);
    EXPECT_EQ(page.comparisonText(), QStringLiteral("新纪录！超越历史最佳 8.00 米"));
  }
}

TEST_F(OverviewTest, TilesStatusAndLayout) {
  addDay(1, 250);
  int picked = 0;
  OverviewPage page(
      store.get(), nullptr, [&](int d) { picked = d; }, 0);
  page.resize(760 + 48, 900);
  page.show();
  EXPECT_EQ(page.tilesPerRow(), 4);
  EXPECT_TRUE(page.cardsSideBySide());
  page.resize(720 + 48, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(page.tilesPerRow(), 4);
  EXPECT_FALSE(page.cardsSideBySide());
  page.resize(719 + 48, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(page.tilesPerRow(), 2);
  EXPECT_FALSE(page.cardsSideBySide());

  EXPECT_EQ(page.dateText(), QStringLiteral("2024 年 5 月 15 日"));
  EXPECT_EQ(page.recordingText(), QStringLiteral("未在记录"));
  EXPECT_TRUE(page.estimateShown());
  // Today's empty record counts as a date with a record.
  EXPECT_EQ(page.tile(2)->footnote(), QStringLiteral("共 2 天有记录"));
}

// A day with two records (movement before a sign-in stays unowned beside the account's
// record): the tile, the ring, the goal share, the hours and the chart all show the
// date's records together, as one reading.
TEST_F(OverviewTest, EveryFigureOfTodayShowsTheDatesRecordsTogether) {
  fixtureConfig(*store).goalCm = 181;
  store->ingest(30.2, 400, {.at = now});
  fixtureConfig(*store).dataOwnerId = "acc1";
  store->ingest(60.3, 800, {.at = now});
  OverviewPage page(store.get(), nullptr, {}, 0);
  page.resize(1100, 900);
  page.show();
  for (QVariantAnimation* a : page.findChildren<QVariantAnimation*>())
    if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->totalDuration());

  const QString day = QString::fromStdString(formatDistance(90.5));
  EXPECT_EQ(page.tile(0)->value(), day);
  EXPECT_DOUBLE_EQ(page.ring()->targetValue(), 30.2 + 60.3);
  EXPECT_EQ(page.percentText(), QStringLiteral("已完成 50%"));
  const auto* hours = page.findChild<HourHeatBar*>();
  ASSERT_NE(hours, nullptr);
  EXPECT_EQ(hours->legendText(), QStringLiteral("最活跃 12 点 · ") + day);
  QStringList labels;
  for (const ElidedLabel* l : page.findChildren<ElidedLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("合计 ") + day)) << labels.join(" | ").toStdString();
}

}  // namespace

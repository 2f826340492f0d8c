// The input statistics page: totals, the key ranking, the switch and the hours card.
#include <QTest>

#include "core/format.h"
#include "stats_pages_fixture.h"
#include "support/config_door.h"
#include "ui/pages/input_stats_page.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/stat_card.h"

namespace {

class InputStatsTest : public StatsPageTest {
 protected:
  // Stores key presses at 11 o'clock with no distance. They are added under their label and not
  // their key code, so two keys with the same label end up in one count.
  void putKeys(int y, int m, int d, std::initializer_list<std::pair<int, int64_t>> presses) {
    IngestExtras x;
    for (auto [vk, n] : presses) x.keys.add(keyLabel(vk), n);
    put(y, m, d, 11, 0, x);
  }
};

TEST_F(InputStatsTest, RankingMergesKeypadAndDigitRowLabels) {
  fixtureConfig(*_store).keyStatsEnabled = true;
  putKeys(2025, 3, 14, {{0x61, 3}, {'A', 5}});  // keypad 1, A
  putKeys(2025, 3, 16, {{'1', 4}, {'B', 1}});   // digit-row 1
  putKeys(2025, 1, 2, {{'Z', 99}});             // outside 30 days
  // The merged row below makes sense only if both codes share a label, so the test stops here if
  // they do not.
  ASSERT_EQ(keyLabel(0x61), keyLabel('1'));
  InputStatsPage page(_store.get());
  const auto& rows = page.ranking()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (KeyTotal{keyLabel('1'), 7}));
  EXPECT_EQ(rows[1], (KeyTotal{keyLabel('A'), 5}));
  EXPECT_EQ(rows[2], (KeyTotal{keyLabel('B'), 1}));
  // 7 + 5 + 1; the 99 presses of Z in January fall outside the range and must not reach the total.
  EXPECT_EQ(page.keysTile()->value(), QStringLiteral("13"));
  EXPECT_EQ(page.keysTile()->footnote(), QStringLiteral("只记次数，不记内容"));
  EXPECT_EQ(page.rankingPhrase(), QStringLiteral("最近 30 天"));
  EXPECT_TRUE(page.ranking()->isTop(0));
  EXPECT_FALSE(page.ranking()->isTop(1));
  EXPECT_TRUE(page.offCard()->isHidden());

  // Switching to 7 days relabels the tile and the ranking.
  page.selector()->segment(1)->click();
  EXPECT_EQ(page.scrollTile()->label(), QStringLiteral("最近 7 天滚动距离"));
  EXPECT_EQ(page.rankingPhrase(), QStringLiteral("最近 7 天"));
}

TEST_F(InputStatsTest, TenRowsAtMostAndEveryTopKeyInAccent) {
  fixtureConfig(*_store).keyStatsEnabled = true;
  const char keys[] = "ABCDEFGHIJKL";
  // A and B get 50 each, then C 18 down to L 9. Ten rows therefore end at J with 11, and K and L
  // are cut. The two equal leaders must both count as top.
  for (int i = 0; i < 12; ++i) putKeys(2025, 3, 15, {{keys[i], i < 2 ? 50 : 20 - i}});
  InputStatsPage page(_store.get());
  ASSERT_EQ(page.ranking()->rows().size(), 10u);
  EXPECT_TRUE(page.ranking()->isTop(0));
  EXPECT_TRUE(page.ranking()->isTop(1));
  EXPECT_FALSE(page.ranking()->isTop(2));
}

TEST_F(InputStatsTest, SwitchOffThenOnWithoutKeyData) {
  putKeys(2025, 3, 14, {{'A', 5}});  // kept from an earlier period
  put(2025, 3, 16, 9, 0, {.wheel = 100});
  std::vector<std::string> announced;
  // The key arrives as a view, so it is copied into a string that can be compared after the signal
  // has returned.
  QObject::connect(&_store->configChanges, &ConfigChanges::changed,
                   [&](std::string_view key) { announced.emplace_back(key); });
  InputStatsPage page(_store.get());
  // Five presses are stored, yet with the switch off the tile must say so and not show them.
  EXPECT_EQ(page.keysTile()->value(), QStringLiteral("未开启"));
  EXPECT_EQ(page.keysTile()->footnote(), QStringLiteral("在设置里开启"));
  EXPECT_FALSE(page.offCard()->isHidden());
  EXPECT_TRUE(page.rankingCard()->isHidden());
  // Scrolling does not depend on the key switch: the tile shows its distance while key statistics
  // are off.
  EXPECT_EQ(page.scrollTile()->value(),
            QString::fromStdString(formatScroll(scrollMetersFromWheel(100))));
  EXPECT_EQ(page.scrollTile()->footnote(), QStringLiteral("滚轮 ") +
                                               QString::fromStdString(formatRevolutions(100)) +
                                               QStringLiteral(" 圈"));

  page.selector()->segment(0)->click();  // today: no key data
  page.enableButton()->click();
  EXPECT_TRUE(_store->config.keyStatsEnabled);
  EXPECT_TRUE(_store->configDirty());
  // One click must announce the change exactly once, under this key; a second announcement would
  // make the lists differ.
  EXPECT_EQ(announced, std::vector<std::string>{"key_stats_enabled"});
  // The only presses are from the 14th, so today's total is a real zero, and the card for missing
  // data takes the place of the one offering the switch.
  EXPECT_EQ(page.keysTile()->value(), QStringLiteral("0"));
  EXPECT_EQ(page.keysTile()->footnote(), QStringLiteral("只记次数，不记内容"));
  EXPECT_TRUE(page.offCard()->isHidden());
  EXPECT_FALSE(page.noDataCard()->isHidden());
  EXPECT_EQ(page.noDataCard()->title(), QStringLiteral("这段时间还没有按键数据"));
}

TEST_F(InputStatsTest, TodaysHoursOnlyForTodayWithMovement) {
  InputStatsPage page(_store.get());
  page.selector()->segment(0)->click();
  EXPECT_TRUE(page.hoursCard()->isHidden());
  put(2025, 3, 17, 10, 250);
  page.refresh();
  EXPECT_FALSE(page.hoursCard()->isHidden());
  // Movement on a second day gives the longer ranges more than today to show, and the card must
  // still stay hidden for each of them.
  put(2025, 3, 16, 10, 250);
  for (int option : {1, 2, 3, 4}) {
    page.selector()->segment(option)->click();
    EXPECT_TRUE(page.hoursCard()->isHidden()) << option;
  }
  // 全部 with nothing stored: zero totals.
  TearDown();
  SetUp();
  // The switch is set again for the new store; with it off the tile would show that state instead
  // of 0.
  fixtureConfig(*_store).keyStatsEnabled = true;
  InputStatsPage empty(_store.get(), {});
  empty.selector()->segment(4)->click();
  EXPECT_EQ(empty.scrollTile()->label(), QStringLiteral("全部滚动距离"));
  // An empty range gives a formatted zero, not a blank or a dash.
  EXPECT_EQ(empty.scrollTile()->value(), QString::fromStdString(formatScroll(0)));
  EXPECT_EQ(empty.keysTile()->value(), QStringLiteral("0"));
}

}  // namespace

// The goal, appearance, range, start-up and precision controls: what each writes to the
// configuration, what it marks and which setting the store announces.
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "settings_fixture.h"
#include "support/config_door.h"
#include "ui/widgets/elided_label.h"

namespace settingstest {
namespace {

// Drives the settings page with simulated clicks, typing and key presses, then checks the store in
// memory, its dirty flags, the text on screen and the callbacks recorded in calls. A test that
// needs special values opens the store and seeds it through fixtureConfig before showPage builds
// the widgets; the others start with the page. The list calls.announced grows across actions until
// a test clears it, so an exact comparison covers everything since the last clear. Where a test
// builds the page more than once, the page is released before its window while the store lives on.
struct ControlCase {
  const char* name;
  std::function<void(SettingsPageTest&)> act;
  std::function<bool(const AppConfig&)> holds;
  const char* key;  // announced
};

using Keys = std::vector<std::string>;

class SettingsControlsTest : public SettingsPageTest {};

TEST_F(SettingsControlsTest, EachControlWritesItsFieldMarksTheConfigurationAndAnnouncesIt) {
  // All rows work on one store and build on each other: the first leaves a goal of 50000 cm (500
  // metres times 100) and the second takes it to 0. A flip reverses a switch, so the predicates
  // also fix the starting state: the tray is on beforehand, the other switches are off.
  const std::vector<ControlCase> cases = {
      {"goal chip 500 米", [](auto& t) { t.click(QStringLiteral("500 米")); },
       [](const AppConfig& c) { return c.goalCm == 50000; }, "goal_cm"},
      {"goal chip 不设目标", [](auto& t) { t.click(QStringLiteral("不设目标")); },
       [](const AppConfig& c) { return c.goalCm == 0; }, "goal_cm"},
      {"range chip 30 天", [](auto& t) { t.click(QStringLiteral("30 天")); },
       [](const AppConfig& c) { return c.rangeDays == 30; }, "range_days"},
      {"Mica", [](auto& t) { t.flip(QStringLiteral("Mica 云母背景")); },
       [](const AppConfig& c) { return c.micaEnabled; }, "mica_enabled"},
      {"tray off", [](auto& t) { t.flip(QStringLiteral("托盘常驻")); },
       [](const AppConfig& c) { return !c.trayEnabled; }, "tray_enabled"},
      {"autostart", [](auto& t) { t.flip(QStringLiteral("开机自动启动")); },
       [](const AppConfig& c) { return c.autostart; }, "autostart"},
      {"key statistics", [](auto& t) { t.flip(QStringLiteral("按键统计")); },
       [](const AppConfig& c) { return c.keyStatsEnabled; }, "key_stats_enabled"},
      {"place search", [](auto& t) { t.flip(QStringLiteral("在线查询目的地距离")); },
       [](const AppConfig& c) { return c.geocodeEnabled; }, "geocode_enabled"},
      {"overlay", [](auto& t) { t.flip(QStringLiteral("桌面悬浮窗")); },
       [](const AppConfig& c) { return c.overlayEnabled; }, "overlay_enabled"},
  };
  for (const ControlCase& k : cases) {
    SCOPED_TRACE(k.name);
    showPage();
    // This also writes what the previous row changed, so the flag checked after the action can
    // only come from this row's control.
    run(store->save());  // nothing dirty before the control
    ASSERT_FALSE(store->configDirty());
    // Keys from earlier rows are still in the list, since calls belongs to the fixture and
    // outlives the page.
    calls.announced.clear();
    k.act(*this);
    EXPECT_TRUE(k.holds(store->config));
    EXPECT_TRUE(store->configDirty());
    EXPECT_EQ(calls.announced, Keys{k.key});
    // Not cleared between rows, so zero here covers the rows before as well. Single settings are
    // announced by key; this callback is for a finished move or restore in the data card.
    EXPECT_EQ(calls.configChanged, 0);
    // The page sits inside the window, and Qt deletes children with their parent. In the other
    // order the page pointer would be left holding a deleted widget.
    page.reset();
    window.reset();
  }
  // Every change survives a restart.
  run(store->save());
  // A second store on the same folder, so the values below come from the files and not from the
  // first store's memory. The goal is 0 because the second row ran after the first.
  const auto reopened = run(OdrixStore::open(dataDir));
  const AppConfig& c = fixtureConfig(*reopened);
  EXPECT_EQ(c.goalCm, 0);
  EXPECT_EQ(c.rangeDays, 30);
  EXPECT_TRUE(c.micaEnabled);
  EXPECT_FALSE(c.trayEnabled);
  EXPECT_TRUE(c.autostart);
  EXPECT_TRUE(c.keyStatsEnabled);
  EXPECT_TRUE(c.geocodeEnabled);
  EXPECT_TRUE(c.overlayEnabled);
}

TEST_F(SettingsControlsTest, GoalChipsFillTheFieldAndTheStatusFollowsTheGoal) {
  showPage();
  click(QStringLiteral("500 米"));
  EXPECT_EQ(field("goalField")->text(), QStringLiteral("500"));
  // The field holds bare metres, the label the same value with two decimals and a unit: 50000 cm
  // gives 500.00. From 1000 metres on, the label changes to kilometres.
  EXPECT_EQ(labelText("goalStatus"), QStringLiteral("当前 500.00 米"));
  EXPECT_TRUE(chip(QStringLiteral("500 米"))->isSelected());
  EXPECT_FALSE(chip(QStringLiteral("1 公里"))->isSelected());
}

TEST_F(SettingsControlsTest, CustomGoalTakesFiniteNonNegativeNumbersAndIgnoresTheRest) {
  struct Case {
    const char* text;
    std::optional<double> goalCm;  // none: unchanged
    const char* status;
  };
  // Accepted text is in metres and stored times 100, so 12.5 becomes 1250. Zero is a valid entry
  // and means no goal. 1e999 already exceeds a double when parsed; 1e307 still fits, since the
  // limit is near 1.8e308, but times 100 it becomes infinite, so the product has to be checked as
  // well as the input.
  const std::vector<Case> cases = {
      {"1000", 100000, "当前 1.00 公里"},
      {"0", 0, "当前未设目标"},
      {"12.5", 1250, "当前 12.50 米"},
      {"1e999", {}, nullptr},
      {"inf", {}, nullptr},
      {"nan", {}, nullptr},
      {"1e307", {}, nullptr},  // finite metres, but not as centimetres
      {"", {}, nullptr},
      {"1.2.3", {}, nullptr},
      {"-5", {}, nullptr},
      {"abc", {}, nullptr},
  };
  showPage();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // A starting value that no row expects. An accepted entry is then a real change in each row,
    // and a refused one is seen to leave 70000 alone, whatever the row before did.
    fixtureConfig(*store).goalCm = 70000;
    page->refresh();
    calls.announced.clear();
    typeAndEnter(field("goalField"), QString::fromLatin1(k.text));
    EXPECT_EQ(field("goalField")->text(), QString::fromLatin1(k.text))
        << "the field keeps the text";
    if (k.goalCm) {
      EXPECT_EQ(store->config.goalCm, *k.goalCm);
      EXPECT_EQ(labelText("goalStatus"), QString::fromUtf8(k.status));
      EXPECT_EQ(calls.announced, Keys{"goal_cm"});
    } else {
      EXPECT_EQ(store->config.goalCm, 70000);
      EXPECT_EQ(calls.announced, Keys{});
    }
  }
  // 1000 m selects the chip that has that value.
  typeAndEnter(field("goalField"), QStringLiteral("1000"));
  EXPECT_TRUE(chip(QStringLiteral("1 公里"))->isSelected());
}

TEST_F(SettingsControlsTest, CustomGoalIsTakenWhenTheFieldLosesTheFocus) {
  showPage();
  QLineEdit* goal = field("goalField");
  goal->setFocus();
  // The typed digits replace the old text only because it is selected; otherwise they would be
  // added to it.
  goal->selectAll();
  QTest::keyClicks(goal, QStringLiteral("2000"));
  // A click on the card around it, which takes no focus of its own.
  QTest::mouseClick(page->findChildren<settings_parts::Section*>().first(), Qt::LeftButton, {},
                    QPoint(300, 12));
  spinRounds();
  EXPECT_FALSE(goal->hasFocus());
  // 2000 metres times 100. No Enter was sent, so the value can only have been taken because the
  // focus left.
  EXPECT_EQ(store->config.goalCm, 200000);
  // Focus that only passes through the field submits nothing.
  calls.announced.clear();
  // The text is unchanged since the last commit, so leaving the field must be told apart from
  // leaving it after an edit. The cpi field is passed through too, and must not announce
  // active_profile_id either.
  goal->setFocus();
  field("cpiField")->setFocus();
  field("goalField")->setFocus();
  spinRounds();
  EXPECT_EQ(calls.announced, Keys{});
}

TEST_F(SettingsControlsTest, ThemeAndPaletteChipsCallTheirOwnCallbacksOnly) {
  showPage(ThemeMode::light, AppPalette::classic);
  click(QStringLiteral("深色"));
  click(QStringLiteral("深色"));  // already selected: still stored by the application state
  click(QStringLiteral("护眼绿"));
  EXPECT_EQ(calls.themeModes, (std::vector<ThemeMode>{ThemeMode::dark, ThemeMode::dark}));
  EXPECT_EQ(calls.palettes, std::vector<AppPalette>{AppPalette::green});
  EXPECT_EQ(calls.configChanged, 0);
  EXPECT_TRUE(chip(QStringLiteral("深色"))->isSelected());
  EXPECT_FALSE(chip(QStringLiteral("浅色"))->isSelected());
  EXPECT_TRUE(chip(QStringLiteral("护眼绿"))->isSelected());

  // A change made elsewhere reaches the chips; an unchanged input keeps the page's pick.
  page->setThemeInputs(ThemeMode::light, AppPalette::classic);
  // The page was built with light and classic, so the call above repeats its last inputs although
  // dark is picked by now. Inputs are compared with the previous inputs and not with the selected
  // chip; otherwise each repeat would undo the user's pick.
  EXPECT_TRUE(chip(QStringLiteral("深色"))->isSelected());
  // Mode and palette are compared separately: light to system is a change and moves the mode chip,
  // while classic is the same as before and leaves the green pick in place.
  page->setThemeInputs(ThemeMode::system, AppPalette::classic);
  EXPECT_TRUE(chip(QStringLiteral("跟随系统"))->isSelected());
  EXPECT_TRUE(chip(QStringLiteral("护眼绿"))->isSelected());
}

TEST_F(SettingsControlsTest, ClickThroughRowShowsOnlyWithTheOverlayAndKeepsItsValue) {
  openStore();
  fixtureConfig(*store).overlayEnabled = true;
  fixtureConfig(*store).overlayClickThrough = true;
  showPage();
  // isVisibleTo asks whether the row would show once the window does, so the answer depends on the
  // row and its parents inside the window, not on the window being on screen.
  ASSERT_TRUE(switchRow(QStringLiteral("鼠标穿透"))->isVisibleTo(window.get()));
  flip(QStringLiteral("桌面悬浮窗"));
  EXPECT_FALSE(store->config.overlayEnabled);
  EXPECT_FALSE(switchRow(QStringLiteral("鼠标穿透"))->isVisibleTo(window.get()));
  // Turning the overlay off hides the row but leaves its value alone, so the row comes back
  // switched on below.
  EXPECT_TRUE(store->config.overlayClickThrough);
  flip(QStringLiteral("桌面悬浮窗"));
  ASSERT_TRUE(switchRow(QStringLiteral("鼠标穿透"))->isVisibleTo(window.get()));
  EXPECT_TRUE(switchRow(QStringLiteral("鼠标穿透"))->value());
  flip(QStringLiteral("鼠标穿透"));
  EXPECT_FALSE(store->config.overlayClickThrough);
}

TEST_F(SettingsControlsTest, CloudSwitchAsksForASignInOnlyWithoutAStoredLogin) {
  showPage();
  // No login, dialog cancelled: the switch stays off and nothing is written.
  flip(QStringLiteral("云功能"));
  EXPECT_EQ(calls.authDialog, 1);
  EXPECT_FALSE(store->config.cloudEnabled);
  EXPECT_FALSE(switchRow(QStringLiteral("云功能"))->value());
  EXPECT_EQ(calls.announced, Keys{});

  // The dialog signs in: on, the invitation reset.
  authSignsIn = true;
  // Set to true first, so that the reset to false after the sign-in is a visible change.
  fixtureConfig(*store).cloudPromptDismissed = true;
  flip(QStringLiteral("云功能"));
  EXPECT_TRUE(store->config.cloudEnabled);
  EXPECT_FALSE(store->config.cloudPromptDismissed);
  EXPECT_TRUE(switchRow(QStringLiteral("云功能"))->value());
  // The order counts as well: one flip announces the cleared prompt flag first and the switch
  // second.
  EXPECT_EQ(calls.announced, (Keys{"cloud_prompt_dismissed", "cloud_enabled"}));

  // Off keeps the login; on again needs no dialog.
  flip(QStringLiteral("云功能"));
  EXPECT_FALSE(store->config.cloudEnabled);
  EXPECT_TRUE(isSignedIn(store->config));
  flip(QStringLiteral("云功能"));
  EXPECT_TRUE(store->config.cloudEnabled);
  // One dialog was cancelled and one signed in. The last flip finds the stored login and opens no
  // third.
  EXPECT_EQ(calls.authDialog, 2);
  // Nothing was cleared since the start, so the list holds the two keys of the sign-in, then one
  // for off and one for on. The prompt flag is already false by then and is not announced again.
  EXPECT_EQ(calls.announced,
            (Keys{"cloud_prompt_dismissed", "cloud_enabled", "cloud_enabled", "cloud_enabled"}));
  EXPECT_EQ(calls.configChanged, 0);
}

// ---- mouse precision ----

TEST_F(SettingsControlsTest, PresetChipSetsBothAxesOfTheActiveProfileAsTypedIn) {
  showPage();
  // The pointer is dereferenced below, so a null has to end the test here.
  ASSERT_NE(store->activeProfile(), nullptr);
  EXPECT_TRUE(chip(QStringLiteral("普通办公鼠标"))->isSelected());
  click(QStringLiteral("游戏鼠标"));
  EXPECT_EQ(store->activeProfile()->cpiX, 1600);
  EXPECT_EQ(store->activeProfile()->cpiY, 1600);
  EXPECT_EQ(store->activeProfile()->source, ProfileSource::manual);
  // The precision belongs to the profile, so the profiles become dirty. The key announced for it
  // is still active_profile_id, the same as for a typed value.
  EXPECT_TRUE(store->profilesDirty());
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("1600"));
  EXPECT_TRUE(chip(QStringLiteral("游戏鼠标"))->isSelected());
  EXPECT_FALSE(chip(QStringLiteral("普通办公鼠标"))->isSelected());
  EXPECT_EQ(calls.announced, Keys{"active_profile_id"});
  EXPECT_EQ(snack(), QStringLiteral("已更新，只影响以后的记录"));
}

TEST_F(SettingsControlsTest, ChipWithoutAnActiveProfileSaysNothingChanged) {
  openStore();
  // No profile has this id, so the page has no active profile to change.
  fixtureConfig(*store).activeProfileId = "gone";
  // Saved before the page is shown, so that the dirty check below tells what the click did.
  run(store->save());
  showPage();
  EXPECT_TRUE(chip(QStringLiteral("普通办公鼠标"))->isSelected());
  click(QStringLiteral("游戏鼠标"));
  EXPECT_NE(snack(), QStringLiteral("已更新，只影响以后的记录"));
  EXPECT_EQ(snack(), QStringLiteral("没有正在使用的鼠标档案，精度没有改动，仍按 800 换算"));
  // Without a profile the page shows 800, the value the toast names, and keeps the chip for it
  // selected. The refused 1600 appears nowhere.
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("800"));
  EXPECT_FALSE(store->profilesDirty());
  EXPECT_TRUE(chip(QStringLiteral("普通办公鼠标"))->isSelected());
  // The click must not fall through to some other profile in the store either.
  for (const Profile& p : store->profiles) EXPECT_EQ(p.cpiX, 800) << p.id;
}

TEST_F(SettingsControlsTest, MeasuredValueSelectsNoChipAndShowsWithoutDecimals) {
  openStore();
  // Close to the 800 preset but not equal to it: chips are matched by value, not by the nearest
  // one. The field rounds 812.4 to 812 while the profile keeps the fraction.
  store->profiles.front().cpiX = 812.4;
  store->profiles.front().source = ProfileSource::measured;
  showPage();
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("812"));
  for (auto* c : page->findChild<QWidget*>(QStringLiteral("cpiChips"))->findChildren<ChoiceChip*>())
    EXPECT_FALSE(c->isSelected()) << c->text().toStdString();
}

TEST_F(SettingsControlsTest, ManualFieldTakesValuesInRangeOnly) {
  showPage();
  // 70000 lies above and 49.9 just below the limits of 50 and 60000, and 1e999 does not fit a
  // double. A refusal leaves the profile as it was and the typed text in the field.
  typeAndEnter(field("cpiField"), QStringLiteral("70000"));
  EXPECT_EQ(store->activeProfile()->cpiX, 800);
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("70000"));
  EXPECT_EQ(calls.announced, Keys{});
  typeAndEnter(field("cpiField"), QStringLiteral("49.9"));
  EXPECT_EQ(store->activeProfile()->cpiX, 800);
  typeAndEnter(field("cpiField"), QStringLiteral("1e999"));
  EXPECT_EQ(store->activeProfile()->cpiX, 800);
  typeAndEnter(field("cpiField"), QStringLiteral("950.5"));
  EXPECT_EQ(store->activeProfile()->cpiX, 950.5);
  // The profile keeps 950.5, but the field is rewritten as a whole number with the half rounded
  // up. Rounding halves to the even neighbour would show 950.
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("951"));
  // One key after four entries. The list was not cleared in between, so this also shows that 49.9
  // and 1e999 announced nothing.
  EXPECT_EQ(calls.announced, Keys{"active_profile_id"});
}

// Collects only chips that are really visible, since a chip can exist as a child and yet be
// hidden. isVisible is false under a hidden parent, so the page has to be on screen for this to
// find anything.
QStringList quickChipTexts(QWidget* page) {
  QStringList out;
  for (auto* c : page->findChildren<ChoiceChip*>(QStringLiteral("quickCpiChip")))
    if (c->isVisible()) out << c->text();
  return out;
}

TEST_F(SettingsControlsTest, QuickValuesHidePresetsAndTheInlineInputRefusesWithAReason) {
  openStore();
  // 800 is also a preset, so only 600 gets a quick chip, while the stored list keeps both values.
  fixtureConfig(*store).quickCpis = {600, 800};
  showPage();
  EXPECT_EQ(quickChipTexts(page.get()), QStringList{QStringLiteral("600")});

  // Opens the inline input, waits until it has the focus, enters the text and submits it with
  // Return. The focus arrives only while events are processed, hence the wait. The checks at the
  // end apply to accepted and refused values alike: the input hides and the add button is back.
  auto add = [&](const QString& text) {
    click(QStringLiteral("加一个常用的精度"));
    spinUntil(
        [&] { return page->findChild<QLineEdit*>(QStringLiteral("cpiAddField"))->hasFocus(); },
        2000);
    auto* input = page->findChild<QLineEdit*>(QStringLiteral("cpiAddField"));
    EXPECT_TRUE(input->isVisibleTo(window.get()));
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
    spinRounds();
    EXPECT_FALSE(input->isVisibleTo(window.get())) << "every outcome closes the input";
    EXPECT_TRUE(button(QStringLiteral("加一个常用的精度"))->isVisibleTo(window.get()));
  };
  struct Case {
    const char* text;
    const char* toast;  // null: none expected
    std::vector<double> list;
  };
  // The order of the rows matters. 800 meets a preset and gets its own message; 49 and 60001 lie
  // one step outside the limits; 750 is new the first time and lands between 600 and 800, so the
  // list stays sorted; the second 750 then meets the list itself.
  const std::vector<Case> cases = {
      {"800", "上面已经有 800 了", {600, 800}},        {"49", "精度应在 50~60000 之间", {600, 800}},
      {"60001", "精度应在 50~60000 之间", {600, 800}}, {"750", nullptr, {600, 750, 800}},
      {"750", "已经加过了", {600, 750, 800}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Two neighbouring rows expect the same text, so a toast left over from the first would pass
    // for the second's.
    showSnackBar(window.get(), QString(), 1);  // clear the last text
    calls.announced.clear();
    add(QString::fromLatin1(k.text));
    if (k.toast) {
      EXPECT_EQ(snack(), QString::fromUtf8(k.toast));
      // The page's toast: 260 wide in 12.5 type.
      QWidget* bar = currentSnackBar(window.get());
      EXPECT_EQ(bar->width(), 260);
      // Pixel sizes are whole numbers, so 12.5 arrives as 13.
      EXPECT_EQ(bar->findChild<QLabel*>("snackBarText")->font().pixelSize(), 13);
      EXPECT_EQ(calls.announced, Keys{});
    } else {
      EXPECT_EQ(calls.announced, Keys{"quick_cpis"});
      EXPECT_TRUE(store->configDirty());
    }
    EXPECT_EQ(store->config.quickCpis, k.list);
  }
  EXPECT_EQ(quickChipTexts(page.get()),
            (QStringList{QStringLiteral("600"), QStringLiteral("750")}));
  EXPECT_EQ(store->activeProfile()->cpiX, 800) << "a new quick value is only offered";
}

TEST_F(SettingsControlsTest, InlineInputCommitsOnClickElsewhereAndEscDiscards) {
  showPage();
  // Looked up once and used for both rounds: the input is hidden and shown again, not built anew.
  auto* input = page->findChild<QLineEdit*>(QStringLiteral("cpiAddField"));
  click(QStringLiteral("加一个常用的精度"));
  ASSERT_TRUE(spinUntil([&] { return input->hasFocus(); }, 2000));
  QTest::keyClicks(input, QStringLiteral("600"));
  // No Return is sent. Moving the focus to another field is what commits the 600.
  field("goalField")->setFocus();
  spinRounds();
  EXPECT_EQ(store->config.quickCpis, std::vector<double>{600});
  EXPECT_FALSE(input->isVisibleTo(window.get()));

  click(QStringLiteral("加一个常用的精度"));
  ASSERT_TRUE(spinUntil([&] { return input->hasFocus(); }, 2000));
  input->setText(QStringLiteral("700"));
  QTest::keyClick(input, Qt::Key_Escape);
  spinRounds();
  // 700 would have been accepted, so only Esc can have kept it out. Hiding the input also takes
  // its focus away, which committed the text in the first round; after Esc it must not.
  EXPECT_EQ(store->config.quickCpis, std::vector<double>{600});
  EXPECT_FALSE(input->isVisibleTo(window.get()));
  EXPECT_EQ(input->text(), QString());
}

TEST_F(SettingsControlsTest, RemovingTheQuickValueInUseKeepsTheProfile) {
  openStore();
  fixtureConfig(*store).quickCpis = {600};
  showPage();
  // Puts 600 into the active profile, so the value removed from the list below is the one in use.
  click(QStringLiteral("600"));
  ASSERT_EQ(store->activeProfile()->cpiX, 600);
  auto* quick = chip(QStringLiteral("600"));
  QTest::mousePress(quick, Qt::RightButton);
  QMenu* menu = nullptr;
  // The condition assigns menu as it goes: findChild gives null until the menu exists, and a
  // successful wait leaves the pointer set.
  ASSERT_TRUE(
      spinUntil([&] { return (menu = page->findChild<QMenu*>(QStringLiteral("quickCpiMenu"))); }));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("移出"));
  calls.announced.clear();
  menu->actions().first()->trigger();
  menu->close();
  // Waits, because the removal may follow only after the menu has closed and events have run.
  ASSERT_TRUE(spinUntil([&] { return store->config.quickCpis.empty(); }));
  EXPECT_EQ(calls.announced, Keys{"quick_cpis"});
  EXPECT_EQ(store->activeProfile()->cpiX, 600);
  EXPECT_TRUE(quickChipTexts(page.get()).isEmpty());
  // The profile still has 600 but no chip stands for it any more, so no visible chip may look
  // selected. Hidden ones are left out of the check.
  for (auto* c : page->findChild<QWidget*>(QStringLiteral("cpiChips"))->findChildren<ChoiceChip*>())
    EXPECT_FALSE(c->isSelected() && c->isVisible()) << c->text().toStdString();
}

TEST_F(SettingsControlsTest, ClosingTheQuickMenuOtherwiseRemovesNothing) {
  openStore();
  fixtureConfig(*store).quickCpis = {600};
  showPage();
  QTest::mousePress(chip(QStringLiteral("600")), Qt::RightButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(
      spinUntil([&] { return (menu = page->findChild<QMenu*>(QStringLiteral("quickCpiMenu"))); }));
  menu->close();
  // Gives a reaction to the closing menu time to run; without it the checks could pass before a
  // wrong removal had happened.
  spinRounds();
  EXPECT_EQ(store->config.quickCpis, std::vector<double>{600});
  EXPECT_EQ(calls.announced, Keys{});
}

// The page's first frame shows built cards only, down past the viewport; the cards below
// come right after that frame, in the page's order, with the focus chain running top to
// bottom through all of them as when the page is built at once.
TEST_F(SettingsControlsTest, TheCardsBelowTheFirstFrameFollowItInOrderAndFocusChain) {
  // The heights change how many cards the first frame needs, so both a partly built and a fuller
  // column can be met.
  for (const int height : {560, 800, 2000}) {
    SCOPED_TRACE(height);
    makePage(ThemeMode::light, AppPalette::classic, height);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(scroll, nullptr);
    QLayout* column = scroll->widget()->layout();
    const auto cards = [&] {
      std::vector<QWidget*> out;
      // A spacer or nested layout has no widget and is skipped, so the result holds cards alone,
      // in layout order.
      for (int i = 1; i < column->count(); ++i)  // the title comes first
        if (QWidget* w = column->itemAt(i)->widget()) out.push_back(w);
      return out;
    };
    window->show();
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    // render paints straight into the image without going back to the event loop, so the cards
    // counted next are those the first frame had. The image itself is not examined.
    window->render(&frame);  // the first frame
    const std::vector<QWidget*> first = cards();
    ASSERT_FALSE(first.empty());
    // Seven cards are the full set. With fewer, the last one has to reach the lower edge of the
    // viewport, and the scroll bar must be there already, before the rest arrives.
    if (first.size() < 7) {
      EXPECT_GE(first.back()->geometry().bottom(), scroll->viewport()->height())
          << "the first frame shows room for a card not yet built";
      EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    }
    spinRounds();
    const std::vector<QWidget*> all = cards();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    // The layout order must also be the order on screen, with no two cards starting at the same
    // height.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i]->y(), all[i - 1]->y());
    auto* lastTitle = all.back()->findChild<ElidedLabel*>(QStringLiteral("sectionTitle"));
    ASSERT_NE(lastTitle, nullptr);
    EXPECT_EQ(lastTitle->text(), QStringLiteral("关于")) << "the last card is the about card";
    // Every focusable control once, in the cards' order.
    const auto cardOf = [&](QWidget* w) {
      // Gives the index of the card that contains w, or -1 for a widget outside the cards, which
      // the walk and the count below both leave out.
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->isAncestorOf(w)) return int(i);
      return -1;
    };
    int seen = 0, lastCard = 0;
    // The focus chain is a ring. The walk starts behind the page and stops at the first widget
    // that is not inside it, which includes the page itself after a full round.
    for (QWidget* w = page->nextInFocusChain(); page->isAncestorOf(w); w = w->nextInFocusChain()) {
      if (w->focusPolicy() == Qt::NoFocus || cardOf(w) < 0) continue;
      ++seen;
      // Several controls may share a card, so an equal index is fine; a smaller one means the
      // chain jumps back up.
      EXPECT_GE(cardOf(w), lastCard) << w->metaObject()->className();
      lastCard = cardOf(w);
    }
    // Counted from the widget tree, independently of the chain, so a control that the walk missed
    // makes the two numbers differ.
    int focusable = 0;
    for (QWidget* w : page->findChildren<QWidget*>())
      if (w->focusPolicy() != Qt::NoFocus && cardOf(w) >= 0) ++focusable;
    EXPECT_EQ(seen, focusable);
    EXPECT_EQ(lastCard, 6);
    page.reset();
    window.reset();
    spinRounds();
  }
}

TEST_F(SettingsControlsTest, FieldsAreReadAgainWhenTheSectionIsEnteredAgain) {
  showPage();
  fixtureConfig(*store).goalCm = 250000;
  store->profiles.front().cpiX = 1234;
  page->refresh();
  // The store now holds 2500 metres and refresh was called, yet the field stays at its first
  // value. Text being typed would otherwise be replaced under the user's hands.
  EXPECT_EQ(field("goalField")->text(), QStringLiteral("1000")) << "not rewritten while shown";
  page.reset();
  window.reset();
  showPage();
  // A new page reads the store afresh: 250000 cm divided by 100.
  EXPECT_EQ(field("goalField")->text(), QStringLiteral("2500"));
  EXPECT_EQ(field("cpiField")->text(), QStringLiteral("1234"));
}

}  // namespace
}  // namespace settingstest

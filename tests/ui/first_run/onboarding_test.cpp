// The first-run guide: what each path of choices leaves in the configuration and the
// active profile, and what the user sees on each step.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QVariantAnimation>
#include <functional>
#include <optional>

#include "core/format.h"
#include "first_run_fixture.h"
#include "support/config_door.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/step_dots.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/field_style.h"

using namespace firstrun;

namespace {

// Drives the guide with real clicks and key presses over a store in its own temporary folder, then
// reads back what the guide left there. Guide prepares and saves the store before it shows the
// page, so a dirty flag seen later comes from the guide's own steps. Tests find buttons by their
// visible text, which makes the order of taps part of the check: a button of another step is not
// found. The table tests build a new Guide for each row, so rows share no state. The last two
// tests go to the step dots and the number parser directly, without a store.
struct Guide {
  // Destruction runs in reverse order of these members: the page goes before the store it points
  // to, and the store before its folder.
  TempDir dir;
  std::unique_ptr<OdrixStore> store;
  std::unique_ptr<OnboardingPage> page;
  int doneCount = 0;
  // Empty until the guide reports that it is done, so comparing it with false also fails when the
  // callback never ran.
  std::optional<bool> goCalibrate;

  // prepare changes the store before the guide is shown; its changes are saved first so
  // the dirty flags afterwards are the guide's own.
  explicit Guide(const std::function<void(OdrixStore&)>& prepare = {}) {
    store = openStore(dir);
    if (prepare) prepare(*store);
    auto saved = runTask(store->save());
    // Thrown rather than asserted, since the ASSERT macros return from the function and cannot be
    // used in a constructor.
    if (!saved.ok()) throw std::runtime_error("save failed: " + saved.what());
    // The callback captures this, so a Guide has to stay at its address for as long as the page
    // lives.
    page = std::make_unique<OnboardingPage>(store.get(), [this](bool go) {
      ++doneCount;
      goCalibrate = go;
    });
    showPage(page.get());
  }

  // The first profile in the store, whatever activeProfileId says; the test with an unknown active
  // id relies on that difference.
  Profile& profile() { return store->profiles.front(); }

  void tap(const char* text) {
    QAbstractButton* b = buttonWithText(page.get(), QString::fromUtf8(text));
    // A failed assertion leaves only this helper, not the calling script. The later taps still run
    // and may add failures of their own, so the first message, with its step, is the one to read.
    ASSERT_NE(b, nullptr) << "no visible button " << text << " on step " << page->step();
    click(b);
  }
  // Null while the manual row is closed, because only a visible field is returned.
  QLineEdit* field() { return visibleChild<QLineEdit>(page.get(), "dpiField"); }
  void type(const char* text) {
    QLineEdit* f = field();
    ASSERT_NE(f, nullptr);
    // Clearing first makes the text replace the prefilled number instead of joining it: "50" over
    // "800" gives 50, and an empty text just empties the field.
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, QString::fromUtf8(text));
  }
  void paste(const QString& text) {
    QLineEdit* f = field();
    ASSERT_NE(f, nullptr);
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    // Goes through the clipboard and Ctrl+V so that the field's own paste handling runs; setText()
    // on the field would bypass it. The clipboard keeps the text afterwards.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
  }
  QString title() {
    QLabel* l = visibleChild<QLabel>(page.get(), "stepTitle");
    // With no visible title the result is an empty string, so a comparison fails instead of
    // crashing.
    return l ? l->text() : QString();
  }
};

// What one path should leave behind. cpi is compared with both axes of the profile, and goalCm is
// in centimetres, so 1 km is 100000 and 0 means no goal.
struct Outcome {
  double cpi;
  const char* source;
  const char* name;
  double goalCm;
  bool cloudEnabled;
  bool cloudPromptDismissed;
  bool goCalibrate;
};

// The result of tapping forward without choosing. The onboarded flag is not part of it because the
// path test expects that flag to be true for each row.
const Outcome kUntouched{800, "preset", "默认（未测量）", 100000, false, false, false};

// Works on its own copy, so kUntouched stays as it is and a row spells out only what differs from
// it.
Outcome with(Outcome o, std::function<void(Outcome&)> change) {
  change(o);
  return o;
}

// The script receives a guide that stands on the welcome step and must lead it to the end, because
// exactly one done call is expected.
struct Path {
  const char* name;
  std::function<void(Guide&)> script;
  Outcome expected;
};

}  // namespace

// Runs each path on a new store and compares configuration, profile, dirty flags and the value
// given to the done callback.
TEST(Onboarding, EachPathOfChoicesLeavesItsConfigurationAndProfile) {
  ensureWidgetApp();
  const Path paths[] = {
      {"forward all the way",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"office mouse, 2 km, cloud on",
       [](Guide& g) {
         g.tap("下一步");
         // A ready-made mouse choice moves on to the goal step by itself, so no 下一步 follows it. A
         // goal chip stays on its step until 开始使用 is tapped.
         g.tap("普通办公鼠标");
         g.tap("2 公里");
         g.tap("开始使用");
         // This answer ends the guide as 完成 does, but also switches the cloud on.
         g.tap("开启云功能");
       },
       with(kUntouched,
            [](Outcome& o) { o.name = "普通办公鼠标", o.goalCm = 200000, o.cloudEnabled = true; })},
      {"gaming mouse, no goal, local only",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("游戏鼠标");
         g.tap("不设目标");
         g.tap("开始使用");
         // Declining is remembered in cloudPromptDismissed, whereas 完成 leaves both cloud flags as
         // they were.
         g.tap("暂不，先用本地");
       },
       with(kUntouched,
            [](Outcome& o) {
              o.cpi = 1600, o.name = "游戏鼠标", o.goalCm = 0, o.cloudPromptDismissed = true;
            })},
      {"manual 50",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // The lowest number accepted. Unlike the ready-made choices, the manual row waits for 下一步
         // before its number is taken.
         g.type("50");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched, [](Outcome& o) { o.cpi = 50, o.source = "manual", o.name = "我的鼠标"; })},
      {"manual 60000",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // The highest number accepted.
         g.type("60000");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched,
            [](Outcome& o) { o.cpi = 60000, o.source = "manual", o.name = "我的鼠标"; })},
      {"manual kept at 800",
       [](Guide& g) {
         g.tap("下一步");
         // Opening the row and going on is a choice in itself: the count stays 800, yet source and
         // name change, so the profile still counts as changed.
         g.tap("我知道确切数值");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched, [](Outcome& o) { o.source = "manual", o.name = "我的鼠标"; })},
      {"manual 49",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // One below the range. The guide moves on regardless and leaves the profile alone, with
         // no clamping to 50.
         g.type("49");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"manual 60001",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         g.type("60001");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"manual emptied",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         g.type("");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"manual letters typed",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // Typed letters are dropped one by one, which leaves 1200.
         g.type("1x2y0z0");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched,
            [](Outcome& o) { o.cpi = 1200, o.source = "manual", o.name = "我的鼠标"; })},
      {"manual paste with other characters",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // A paste is not reduced to its digits as typing is: this one changes nothing instead of
         // giving 1200.
         g.paste(QStringLiteral("1200abc"));
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"manual paste of full-width digits",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         // Unicode counts these characters as digits too, but only ASCII ones are accepted.
         g.paste(QStringLiteral("１２００"));
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"manual paste of digits",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         g.paste(QStringLiteral("1500"));
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched,
            [](Outcome& o) { o.cpi = 1500, o.source = "manual", o.name = "我的鼠标"; })},
      {"manual opened and closed again",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("我知道确切数值");
         g.type("1200");
         // The second tap closes the row again, and the 1200 typed into it no longer counts.
         g.tap("我知道确切数值");
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"measure",
       [](Guide& g) {
         g.tap("下一步");
         // Moves on like a ready-made choice, but leaves the profile alone and only makes the done
         // callback receive true.
         g.tap("帮我精确测量");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched, [](Outcome& o) { o.goCalibrate = true; })},
      {"measure, back, forward",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("帮我精确测量");
         g.tap("上一步");
         // Going forward with 下一步 after stepping back withdraws the wish to measure, so the
         // callback receives false.
         g.tap("下一步");
         g.tap("开始使用");
         g.tap("完成");
       },
       kUntouched},
      {"measure, back, gaming mouse",
       [](Guide& g) {
         g.tap("下一步");
         g.tap("帮我精确测量");
         g.tap("上一步");
         // A later choice replaces the earlier one: the profile gets 1600 and no measuring is
         // asked for.
         g.tap("游戏鼠标");
         g.tap("开始使用");
         g.tap("完成");
       },
       with(kUntouched, [](Outcome& o) { o.cpi = 1600, o.name = "游戏鼠标"; })},
  };
  for (const Path& path : paths) {
    // Puts the row's name into failures raised inside the script's helpers as well.
    SCOPED_TRACE(path.name);
    Guide g;
    path.script(g);
    const Outcome& want = path.expected;
    EXPECT_EQ(g.doneCount, 1);
    EXPECT_EQ(g.goCalibrate, want.goCalibrate);
    const AppConfig& c = fixtureConfig(*g.store);
    EXPECT_TRUE(c.onboarded);
    // Still dirty here: the guide's changes have not been saved by the time it reports done.
    EXPECT_TRUE(g.store->configDirty());
    EXPECT_EQ(c.goalCm, want.goalCm);
    EXPECT_EQ(c.cloudEnabled, want.cloudEnabled);
    EXPECT_EQ(c.cloudPromptDismissed, want.cloudPromptDismissed);
    const Profile& p = g.profile();
    // The existing profile is edited in place, not replaced by a new one.
    EXPECT_EQ(p.id, "p_default");
    EXPECT_EQ(p.cpiX, want.cpi);
    EXPECT_EQ(p.cpiY, want.cpi);
    EXPECT_STREQ(profileSourceText(p.source), want.source);
    EXPECT_EQ(p.name, want.name);
    // Profiles may be dirty only if a profile value differs from the untouched one; a path that
    // changes just the goal or the cloud must leave them clean. The std::string wrappers make this
    // compare text instead of addresses.
    const bool profileChanged = want.cpi != 800 || std::string(want.source) != "preset" ||
                                std::string(want.name) != kUntouched.name;
    EXPECT_EQ(g.store->profilesDirty(), profileChanged);
  }
}

TEST(Onboarding, RestartedGuideRenamesAMeasuredProfileAndKeepsItsSamplesAndTheCloudSwitch) {
  ensureWidgetApp();
  Guide g([](OdrixStore& s) {
    Profile& p = s.profiles.front();
    p.name = "书桌上的鼠标";
    // The axes differ on purpose, so that 1600 on both afterwards shows that both were written.
    p.cpiX = 1234;
    p.cpiY = 1250;
    p.source = ProfileSource::measured;
    p.device = "USB Optical Mouse";
    p.samples = {CalibrationSample{"X", 10.0}, CalibrationSample{"Y", 12.0}};
    fixtureConfig(s).onboarded = true;
    fixtureConfig(s).cloudEnabled = true;
    fixtureConfig(s).goalCm = 123456;
    s.markProfilesDirty();
    s.markConfigDirty();
  });
  // A copy, since profile() returns a reference to the object the guide is about to change.
  const Profile before = g.profile();
  EXPECT_EQ(g.title(), QStringLiteral("欢迎使用Nimbrel"));  // every showing starts at the welcome
  g.tap("下一步");
  g.tap("游戏鼠标");
  g.tap("开始使用");
  g.tap("完成");

  const Profile& p = g.profile();
  EXPECT_EQ(p.name, "游戏鼠标");
  EXPECT_EQ(p.cpiX, 1600);
  EXPECT_EQ(p.cpiY, 1600);
  // The source falls back to preset although the samples of the earlier measurement are kept.
  EXPECT_EQ(p.source, ProfileSource::preset);
  EXPECT_EQ(p.id, before.id);
  EXPECT_EQ(p.device, before.device);
  EXPECT_EQ(p.samples, before.samples);
  EXPECT_EQ(p.created, before.created);
  // Ending with 完成 is no answer about the cloud, so a switch that was on stays on.
  EXPECT_TRUE(g.store->config.cloudEnabled);
  EXPECT_FALSE(g.store->config.cloudPromptDismissed);
  // This goal matches none of the chips and has to survive the goal step unrounded.
  EXPECT_EQ(g.store->config.goalCm, 123456);
  EXPECT_TRUE(g.store->config.onboarded);
  EXPECT_EQ(g.goCalibrate, false);
}

TEST(Onboarding, WithoutAnActiveProfileTheMouseChoicesChangeNothingAndTheGuideMovesOn) {
  ensureWidgetApp();
  // An id that no profile has, so the guide finds nothing to write a mouse choice to.
  Guide g([](OdrixStore& s) { fixtureConfig(s).activeProfileId = "gone"; });
  const auto before = g.store->profiles;
  g.tap("下一步");
  g.tap("游戏鼠标");
  EXPECT_EQ(g.title(), QStringLiteral("设个每日目标"));
  g.tap("上一步");
  g.tap("我知道确切数值");
  // A valid number, so the unchanged profiles can only come from the missing active profile and
  // not from a refused text.
  g.type("1200");
  g.tap("下一步");
  EXPECT_EQ(g.title(), QStringLiteral("设个每日目标"));
  EXPECT_EQ(g.store->profiles, before);
  EXPECT_FALSE(g.store->profilesDirty());
}

TEST(Onboarding, EachStepShowsItsTitleAndButtons) {
  ensureWidgetApp();
  Guide g;
  struct Step {
    const char* title;
    bool back;
    const char* forward;
  };
  const Step steps[] = {
      {"欢迎使用Nimbrel", false, "下一步"},
      {"你用的是什么鼠标？", true, "下一步"},
      {"设个每日目标", true, "开始使用"},
      {"要不要参与云端？", true, "完成"},
  };
  // The same button serves all steps and only its text changes, so one lookup is enough.
  auto* forward = g.page->findChild<QAbstractButton*>("onboardingForwardButton");
  auto* dots = g.page->findChild<StepDots*>("stepDots");
  // The card stays put from step to step: the forward button does not jump.
  auto forwardAt = [&] {
    // Layout changes arrive through posted events, so the position is read after a few rounds of
    // them.
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    return forward->mapTo(g.page.get(), QPoint()).y();
  };
  const int firstAt = forwardAt();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(steps[i].title);
    EXPECT_EQ(forwardAt(), firstAt);
    EXPECT_EQ(g.title(), QString::fromUtf8(steps[i].title));
    EXPECT_EQ(buttonWithText(g.page.get(), QStringLiteral("上一步")) != nullptr, steps[i].back);
    EXPECT_EQ(forward->text(), QString::fromUtf8(steps[i].forward));
    EXPECT_EQ(dots->current(), i);
    // Not clicked on the last step, where it would end the guide; the count of done calls must
    // still be 0 below.
    if (i < 3) click(forward);
  }
  // Back and forth keeps the typed counts per inch.
  g.tap("上一步");
  g.tap("上一步");
  EXPECT_EQ(g.field(), nullptr);
  g.tap("我知道确切数值");
  ASSERT_NE(g.field(), nullptr);
  EXPECT_EQ(forwardAt(), firstAt) << "the manual row moved the buttons";
  EXPECT_EQ(g.field()->styleSheet(), field_style::editSheet(appColors())) << "the one field look";
  // The field starts with the count of the profile, here the default 800.
  EXPECT_EQ(g.field()->text(), QStringLiteral("800"));
  EXPECT_TRUE(g.field()->hasFocus());
  g.type("1800");
  // Leaves for the welcome step and returns: the row must still be open and hold the typed number.
  g.tap("上一步");
  g.tap("下一步");
  ASSERT_NE(g.field(), nullptr);
  EXPECT_EQ(g.field()->text(), QStringLiteral("1800"));
  EXPECT_EQ(g.doneCount, 0);
}

TEST(Onboarding, GoalChipsFollowTheConfiguredGoal) {
  ensureWidgetApp();
  struct Case {
    double initialGoal;
    const char* tap;       // or null
    const char* selected;  // or null: none
    double goalAfter;
  };
  const Case cases[] = {
      {100000, nullptr, "1 公里", 100000},  {100000, "不设目标", "不设目标", 0},
      {100000, "500 米", "500 米", 50000},  {123456, nullptr, nullptr, 123456},
      {123456, "5 公里", "5 公里", 500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tap ? c.tap : "no tap");
    // Set before the guide's save, so the starting goal does not make the configuration dirty.
    Guide g([&](OdrixStore& s) { fixtureConfig(s).goalCm = c.initialGoal; });
    g.tap("下一步");
    g.tap("下一步");
    if (c.tap) g.tap(c.tap);
    EXPECT_EQ(g.store->config.goalCm, c.goalAfter);
    // Merely showing the step must not touch the configuration, while a tap is written at once,
    // before the step is left.
    EXPECT_EQ(g.store->configDirty(), c.tap != nullptr);
    // Collecting all selected chips also catches two being selected together, for instance when
    // the old one was not released.
    QStringList selected;
    for (auto* chip : g.page->findChildren<ChoiceChip*>())
      if (chip->isSelected()) selected << chip->text();
    EXPECT_EQ(selected, c.selected ? QStringList{QString::fromUtf8(c.selected)} : QStringList{});
    const QString line = c.goalAfter > 0 ? QStringLiteral("当前目标 ") +
                                               QString::fromStdString(formatDistance(c.goalAfter))
                                         : QStringLiteral("不设目标：圆环会隐藏，只显示当天距离");
    EXPECT_TRUE(visibleTexts(g.page.get()).contains(line)) << line.toStdString();
  }
  // The expected line above is built with formatDistance itself, so this fixed value pins the
  // format independently: 100000 cm is 1.00 km.
  EXPECT_EQ(QString::fromStdString(formatDistance(100000)), QStringLiteral("1.00 公里"));
}

TEST(Onboarding, FinishingTwiceCallsDoneOnce) {
  ensureWidgetApp();
  Guide g;
  for (const char* t : {"下一步", "下一步", "开始使用"}) g.tap(t);
  QAbstractButton* finish = buttonWithText(g.page.get(), QStringLiteral("完成"));
  click(finish);
  // The callback here only counts and leaves the page open, so it is the guide that has to ignore
  // the second click.
  click(finish);
  EXPECT_EQ(g.doneCount, 1);
}

TEST(Onboarding, StepDotWidthsGlideOverTheirClock) {
  ensureWidgetApp();
  StepDots dots(4);
  EXPECT_EQ(dots.dotWidth(0), 22);
  EXPECT_EQ(dots.dotWidth(1), 7);
  dots.setCurrent(1);
  auto* anim = dots.findChild<QVariantAnimation*>();
  ASSERT_NE(anim, nullptr);
  // Paused so that real time cannot move the animation, and the test sets the clock by hand.
  anim->pause();
  anim->setCurrentTime(0);
  EXPECT_EQ(dots.dotWidth(0), 22);
  EXPECT_EQ(dots.dotWidth(1), 7);
  anim->setCurrentTime(90);
  // Only bounds are checked at the halfway point, which leaves the easing curve free to change.
  EXPECT_GT(dots.dotWidth(1), 7);
  EXPECT_LT(dots.dotWidth(1), 22);
  // One dot shrinks by exactly what the other grows, so the sum stays 22 + 7 = 29 and the row
  // keeps its width.
  EXPECT_DOUBLE_EQ(dots.dotWidth(0) + dots.dotWidth(1), 29);
  anim->setCurrentTime(180);
  QCoreApplication::processEvents();
  EXPECT_EQ(dots.dotWidth(0), 7);
  EXPECT_EQ(dots.dotWidth(1), 22);
}

// An accepted text is made of ASCII digits alone and lies within 50 to 60000. Leading zeros are
// fine, so "0050" gives 50. Forms that a general number parser would read as 800, such as "8e2",
// "+800" or "0x320", are refused, and so is the long run of nines, which must not overflow into
// some number.
TEST(ManualCpi, ParsesOnlyDigitsWithinTheRange) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"800", 800.0},
      {"50", 50.0},
      {"60000", 60000.0},
      {"0050", 50.0},
      {"49", std::nullopt},
      {"60001", std::nullopt},
      {"", std::nullopt},
      {" 800", std::nullopt},
      {"800 ", std::nullopt},
      {"8e2", std::nullopt},
      {"+800", std::nullopt},
      {"-800", std::nullopt},
      {"800.5", std::nullopt},
      {"1,200", std::nullopt},
      {"１２００", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x320", std::nullopt},
      {"٨٠٠", std::nullopt},
      {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "999999999"
       "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "999999999"
       "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "999999999"
       "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "999999999",
       std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseManualCpi(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The calibration page as a person uses it, over the scripted engine library: the pad and
// the keys, the results card, and saving the samples as the active profile.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "calibration_probe.h"
#include "core/calibration.h"
#include "page_test_support.h"
#include "scripted_engine.h"
#include "support/qt_print.h"
#include "ui/calibration/calibration_page.h"
#include "ui/calibration/calibration_state.h"
#include "ui/calibration/measure_pad.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/visible_texts.h"

using namespace pagetest;

namespace {

// A window around the page that records the keys the page let through.
class Window : public QWidget {
 public:
  // Qt hands a key event to the parent widget when a child ignores it. The page is a child of this
  // window, so a key listed here is one the page did not accept.
  QList<int> passedKeys;

 protected:
  void keyPressEvent(QKeyEvent* e) override { passedKeys << e->key(); }
};

// The fixture drives the real page with synthetic clicks and keys, while the scripted engine
// supplies the counts. A test sets up the store and the fake first, then calls makePage, then
// reads the outcome from the page's texts, its state, the store and the engine's record of calls.
class CalibrationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the store
    // and the fake's state without checking them again.
    ASSERT_NE(fix.store, nullptr);
    ASSERT_NE(fake.state, nullptr);
    window.resize(900, 1400);
  }

  // Passing false hands the page a null engine while the fake itself still exists. The window is
  // the page's parent and so owns it; a test need not delete it.
  CalibrationPage* makePage(bool withEngine = true) {
    page = new CalibrationPage(
        fix.store.get(), withEngine ? fake.engine.get() : nullptr,
        [this] {
          // Counts finished saves. Tests wait on it or check that it stayed 0 when nothing was to
          // be saved.
          ++savedCalls;
          // What the shell's handler does: the engine takes the
          // active profile's counts per inch.
          if (fake.engine)
            fake.engine->setSensitivity(fix.store->sensitivityX(), fix.store->sensitivityY());
        },
        &window);
    // The window has no layout, so the page must be given its size by hand.
    page->resize(window.size());
    window.show();
    spinRounds();
    return page;
  }

  QStringList texts() const { return visibleTexts(page); }
  // The match is on a whole text, not part of one: "2345" is found when some text is exactly that.
  bool shows(const QString& text) const { return texts().contains(text); }
  QStringList resultTexts() const { return visibleTexts(page->resultsCard()); }

  // One accepted run of `counts` along the current axis over the field's distance.
  void measure(double counts, const QString& cm = QStringLiteral("10")) {
    // The distance goes in before the run starts, because the field is disabled while a run is on.
    // Both axes get the same counts, so the helper works whichever axis is picked. The result is
    // counts × 2.54 ÷ cm: 4000 counts over 12.7 cm, which is 5 inches, give 800.
    page->distanceField()->setText(cm);
    QTest::keyClick(page->keysFocus(), Qt::Key_Space);
    // An ASSERT here returns from this helper alone; the calling test records the failure but
    // carries on.
    ASSERT_TRUE(page->state()->measuring());
    fake.setWindow(counts, counts);
    QTest::keyClick(page->keysFocus(), Qt::Key_Space);
    ASSERT_FALSE(page->state()->measuring());
  }

  void pickAxis(const QString& label) {
    auto* sel = page->axisSelector();
    for (int i = 0; i < sel->count(); ++i)
      if (sel->segment(i)->text() == label) QTest::mouseClick(sel->segment(i), Qt::LeftButton);
  }

  // The name dialog, open over the page.
  QWidget* nameDialog() { return topDialog(page); }
  // Null while no dialog is open, so waiting for a non-null result also waits for the dialog to
  // appear.
  QLineEdit* nameField() {
    QWidget* d = nameDialog();
    return d ? d->findChild<QLineEdit*>(QStringLiteral("profileNameField")) : nullptr;
  }
  // The dialog opens and closes through the event loop, hence the two waits. The last spin lets
  // the work that follows the closing run before the caller looks at the store.
  void answerName(const QString& text, const QString& button = QStringLiteral("保存")) {
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return nameField() != nullptr; }));
    nameField()->setText(text);
    QTest::mouseClick(buttonNamed(nameDialog(), button), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return nameDialog() == nullptr; }));
    spinRounds();
  }

  // Members are destroyed in reverse order: the window goes first and takes the page with it,
  // while the engine and the store the page points to still exist. Keep the window declared after
  // both.
  StoreFixture fix;
  ScriptedEngine fake;
  Window window;
  CalibrationPage* page = nullptr;
  int savedCalls = 0;
};

TEST_F(CalibrationPageTest, WithoutAnEngineThePadSaysSoAndNothingStarts) {
  makePage(false);
  EXPECT_TRUE(shows("采集引擎未启动"));
  EXPECT_FALSE(shows("在这里按住鼠标左键开始测量"));
  EXPECT_EQ(page->pad()->cursor().shape(), Qt::ArrowCursor);
  // Mouse and Space are both tried, since either can start a run when an engine is there. The
  // refusal leaves the message line empty; the pad's own text carries the reason.
  QTest::mousePress(page->pad(), Qt::LeftButton);
  QTest::mouseRelease(page->pad(), Qt::LeftButton);
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_EQ(page->messageText(), "");
  // Space is the page's even without an engine; it does not reach the window.
  EXPECT_FALSE(window.passedKeys.contains(Qt::Key_Space));
}

TEST_F(CalibrationPageTest, ThePadStartsOnAPrimaryPressAndEndsOnRelease) {
  makePage();
  EXPECT_TRUE(shows("在这里按住鼠标左键开始测量"));
  EXPECT_TRUE(shows("按住不放，把鼠标移到终点再松开　·　也可以按空格键"));
  EXPECT_EQ(page->pad()->cursor().shape(), Qt::PointingHandCursor);

  QTest::mousePress(page->pad(), Qt::RightButton);
  EXPECT_FALSE(page->state()->measuring()) << "only the primary button starts a run";
  QTest::mouseRelease(page->pad(), Qt::RightButton);

  QTest::mousePress(page->pad(), Qt::LeftButton);
  ASSERT_TRUE(page->state()->measuring());
  EXPECT_EQ(std::string(fake.state->lastCallName), "measure_start");
  EXPECT_FALSE(page->distanceField()->isEnabled());
  EXPECT_TRUE(shows("个计数"));
  EXPECT_TRUE(shows("走到终点后松开左键（或按空格）结束　·　Esc 取消"));

  // The window changes while the run is on, and the peek brings the new count to the screen
  // without ending it. The release that follows is what turns the run into a sample.
  fake.setWindow(2345, 0);
  CalibrationStateProbe::peek(*page->state());
  EXPECT_TRUE(shows("2345"));

  fake.setWindow(4000, 0);
  QTest::mouseRelease(page->pad(), Qt::LeftButton);
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_TRUE(page->distanceField()->isEnabled());
  EXPECT_EQ(page->state()->samples().size(), 1u);
}

TEST_F(CalibrationPageTest, ReleaseOnThePadEndsARunThatSpaceStarted) {
  makePage();
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  ASSERT_TRUE(page->state()->measuring());
  fake.setWindow(1000, 0);
  // A release with no press before it: a run does not have to end by the same means that started
  // it.
  QTest::mouseRelease(page->pad(), Qt::LeftButton);
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_EQ(page->state()->samples().size(), 1u);
}

// The pad is named, and its name says whether a run is on: a screen reader hears the name
// change (Qt sends it with a new accessible name) when a run starts and when it ends.
TEST_F(CalibrationPageTest, ThePadsNameSaysWhenARunStartsAndEnds) {
  makePage();
  QAccessibleInterface* pad = QAccessible::queryAccessibleInterface(page->pad());
  // Asks for the name afresh on each call, so every check sees the pad's current name and not a
  // copy from before the key.
  const auto heard = [&] { return pad->text(QAccessible::Name); };
  EXPECT_EQ(heard(), "测量区");
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_EQ(heard(), "测量区，正在测量");
  EXPECT_EQ(pad->text(QAccessible::Description), "走到终点后松开左键（或按空格）结束　·　Esc 取消");
  fake.setWindow(1000, 0);
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_EQ(heard(), "测量区");
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  QTest::keyClick(page->keysFocus(), Qt::Key_Escape);
  EXPECT_EQ(heard(), "测量区") << "a cancelled run ends too";
}

TEST_F(CalibrationPageTest, EscapeCancelsARunAndOtherwisePassesOn) {
  makePage();
  QTest::keyClick(page->keysFocus(), Qt::Key_Escape);
  EXPECT_TRUE(window.passedKeys.contains(Qt::Key_Escape)) << "no run: Escape is not the page's";
  // Without this the Escape from the idle page would still be in the list, and the check below
  // that a cancelling Escape stays with the page would fail.
  window.passedKeys.clear();

  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  ASSERT_TRUE(page->state()->measuring());
  QTest::keyClick(page->keysFocus(), Qt::Key_Escape);
  EXPECT_FALSE(window.passedKeys.contains(Qt::Key_Escape));
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_EQ(page->messageText(), "已取消这次测量");
  EXPECT_TRUE(shows("已取消这次测量"));

  // A held Space repeats: only the first press counts.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  // The event is built by hand because its last argument marks it as an auto-repeat, which
  // keyClick does not offer. sendEvent delivers it at once and does not take ownership, so a local
  // object will do.
  QCoreApplication::sendEvent(page->keysFocus(), &repeat);
  EXPECT_FALSE(page->state()->measuring());
}

TEST_F(CalibrationPageTest, MessagesShowUnderThePad) {
  makePage();
  // A lone dot is not a number, so the press is refused with a message and no run begins.
  page->distanceField()->setText(QStringLiteral("."));
  QTest::mousePress(page->pad(), Qt::LeftButton);
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_EQ(page->messageText(), "请先填写你量好的实际距离");
  QTest::mouseRelease(page->pad(), Qt::LeftButton);

  page->distanceField()->setText(QStringLiteral("10"));
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_EQ(page->messageText(), "") << "a start clears the message";
  // 49 counts are judged too few: the run still ends, but it leaves a message instead of a sample.
  fake.setWindow(49, 0);
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_EQ(page->messageText(),
            "只记录到 49 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）");
  EXPECT_TRUE(page->state()->samples().empty());
}

TEST_F(CalibrationPageTest, TheAxisSelectorIgnoresTapsDuringARun) {
  makePage();
  pickAxis(QStringLiteral("前后"));
  EXPECT_EQ(page->state()->axis(), "Y");
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  pickAxis(QStringLiteral("左右"));
  EXPECT_EQ(page->state()->axis(), "Y");
  // The selector is checked as well as the state, since a tap could move the highlight while the
  // state kept its axis.
  EXPECT_EQ(page->axisSelector()->selected(), "Y");
}

TEST_F(CalibrationPageTest, ResultsShowEachSampleTheSummaryAndTheVerdict) {
  makePage();
  EXPECT_TRUE(resultTexts().contains("还没有测量记录。完成一次测量后结果会出现在这里。"));

  // The row shows the distance rounded to 13 cm, but the value comes from the unrounded 12.7: 4000
  // × 2.54 ÷ 12.7 = 800.0, where 13 would give about 781.5.
  measure(4000, QStringLiteral("12.7"));
  QStringList r = resultTexts();
  EXPECT_FALSE(r.contains("还没有测量记录。完成一次测量后结果会出现在这里。"));
  EXPECT_TRUE(r.contains("1"));
  EXPECT_TRUE(r.contains("左右"));
  EXPECT_TRUE(r.contains("4000 计数 ÷ 13 厘米"));
  EXPECT_TRUE(r.contains("800.0"));
  EXPECT_TRUE(r.contains("实测精度"));
  EXPECT_TRUE(r.contains("0.0%"));
  EXPECT_TRUE(r.contains("800（差 0.0%）"));
  EXPECT_TRUE(r.contains("建议再测几次以便交叉验证"));
  EXPECT_TRUE(r.contains("保存为档案"));
  EXPECT_TRUE(r.contains("全部清空"));

  // Average and nearest value, spread and verdict over both axes together.
  const struct {
    // One run per value, taken along X and Y in turn.
    std::vector<double> cpis;
    // The percentage is the distance from the mean to the nearest listed value, divided by that
    // listed value. For 780 it is 20 ÷ 800 = 2.5%; for 1000 and 1050 the mean is 1025, so 25 ÷
    // 1000 = 2.5%. 900 lies 100 from both 800 and 1000, and the tie goes to 800.
    const char* nearest;
    const char* verdict;
  } cases[] = {
      {{900}, "800（差 12.5%）", "建议再测几次以便交叉验证"},
      {{780}, "800（差 2.5%）", "建议再测几次以便交叉验证"},
      {{1000, 1010}, "1000（差 0.5%）", "几次结果高度一致，测量可信"},
      {{1000, 1050}, "1000（差 2.5%）", "几次结果基本一致，可以接受"},
      {{1000, 1100}, "1000（差 5.0%）", "几次结果差异较大，建议重测——确认鼠标是沿直线走完了全程"},
  };
  for (const auto& c : cases) {
    // Samples left from the case before would join this one's mean and spread.
    page->state()->clearSamples();
    bool y = false;
    for (double cpi : c.cpis) {
      pickAxis(y ? QStringLiteral("前后") : QStringLiteral("左右"));
      y = !y;
      // Turns the wanted result back into counts over the helper's default 10 cm: 900 × 10 ÷ 2.54
      // is about 3543.3, which the page turns into 900 again.
      measure(cpi * 10 / 2.54);
    }
    r = resultTexts();
    EXPECT_TRUE(r.contains(c.nearest)) << c.nearest << " in " << r.join('|').toStdString();
    EXPECT_TRUE(r.contains(c.verdict)) << c.verdict;
  }
  EXPECT_TRUE(resultTexts().contains("前后"));
}

TEST_F(CalibrationPageTest, RemovingTheLastSampleEmptiesTheCardAndClearingKeepsTheMessage) {
  makePage();
  measure(800 * 10 / 2.54);
  measure(810 * 10 / 2.54);
  auto removers = page->resultsCard()->findChildren<QToolButton*>(QStringLiteral("removeSample"));
  ASSERT_EQ(removers.size(), 2);
  EXPECT_EQ(removers[0]->toolTip(), "删掉这次");
  QTest::mouseClick(removers[0], Qt::LeftButton);
  spinRounds();
  ASSERT_EQ(page->state()->samples().size(), 1u);
  EXPECT_NEAR(page->state()->samples()[0].cpi, 810, 1e-9);
  // The buttons are looked up again after the event loop has run; pointers found before a removal
  // are not used once the card has changed.
  removers = page->resultsCard()->findChildren<QToolButton*>(QStringLiteral("removeSample"));
  ASSERT_EQ(removers.size(), 1);
  QTest::mouseClick(removers[0], Qt::LeftButton);
  spinRounds();
  EXPECT_TRUE(resultTexts().contains("还没有测量记录。完成一次测量后结果会出现在这里。"));

  measure(800 * 10 / 2.54);
  // The message is set directly so that clearing has something to leave alone. Starting a run does
  // wipe the message, clearing the samples must not.
  page->state()->setMessage(QStringLiteral("已取消这次测量"));
  QTest::mouseClick(page->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(page->state()->samples().empty());
  EXPECT_EQ(page->messageText(), "已取消这次测量");
}

TEST_F(CalibrationPageTest, LeavingThePageDuringARunEndsTheEnginesWindow) {
  makePage();
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  ASSERT_TRUE(page->state()->measuring());
  // Deleting a child widget also takes it off its parent's list, so the window will not delete it
  // a second time. The engine outlives the page here, which lets the test read the last call made.
  delete page;
  page = nullptr;
  EXPECT_EQ(std::string(fake.state->lastCallName), "measure_stop");
}

TEST_F(CalibrationPageTest, SavingMakesAMeasuredActiveProfileAndReachesTheEngine) {
  // With a count of at least one the engine's device name ends up in the profile. With 0 the name
  // is not even asked for, as the last test shows.
  fake.state->deviceCount = 1;
  std::strcpy(fake.state->deviceName, "\\\\?\\HID#VID_046D&PID_C077");
  makePage();
  measure(800 * 10 / 2.54);  // X
  pickAxis(QStringLiteral("前后"));
  measure(1600 * 10 / 2.54);  // Y
  measure(1620 * 10 / 2.54);  // Y
  const size_t before = fix.store->profiles.size();

  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return nameField() != nullptr; }));
  EXPECT_EQ(nameField()->text(), "我的鼠标 3-7");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(nameField())->text(QAccessible::Name),
            "档案名称");
  EXPECT_EQ(std::string(fake.state->lastCallName), "ime_set_enabled");
  EXPECT_EQ(fake.state->lastBool[0], 1) << "the input method is on while the dialog is open";
  EXPECT_TRUE(visibleTexts(nameDialog())
                  .contains("给这份档案起个名字。以后换鼠标可以再建一份，随时切换。"));
  // The spaces around the name are there to be trimmed: the profile is stored as 办公室. Return
  // accepts the dialog just as the save button does.
  nameField()->setText(QStringLiteral("  办公室  "));
  QTest::keyClick(nameField(), Qt::Key_Return);
  // Waits for the callback as well as the closing, because the save goes on after the dialog has
  // gone and the checks below need its result.
  ASSERT_TRUE(spinUntil([&] { return nameDialog() == nullptr && savedCalls == 1; }));
  EXPECT_EQ(fake.state->lastBool[0], 0) << "and off again when it closes";

  ASSERT_EQ(fix.store->profiles.size(), before + 1);
  const Profile& p = fix.store->profiles.back();
  EXPECT_EQ(p.name, "办公室");
  // The id is derived from the time, so it can be predicted from the fixture's own clock.
  EXPECT_EQ(p.id, CalibrationPage::profileIdAt(fix.now));
  EXPECT_EQ(fix.store->config.activeProfileId, p.id);
  EXPECT_EQ(p.source, ProfileSource::measured);
  EXPECT_EQ(p.kind, "mouse");
  EXPECT_FALSE(p.videoMode);
  EXPECT_FALSE(p.screenLengthCm.has_value());
  EXPECT_EQ(p.device, "\\\\?\\HID#VID_046D&PID_C077");
  ASSERT_TRUE(p.created.has_value());
  EXPECT_EQ(*p.created, DateTime::local(fix.now));
  EXPECT_NEAR(p.cpiX, 800, 1e-9);
  // Each axis has its own mean: (1600 + 1620) ÷ 2 = 1610 for Y, while X keeps its single 800.
  // Pooling all three samples would give 1340 for both.
  EXPECT_NEAR(p.cpiY, 1610, 1e-9);
  ASSERT_EQ(p.samples.size(), 3u);
  EXPECT_EQ(p.samples[1].axis, "Y");
  // A save touches two things, the list of profiles and the active id in the config, so both must
  // be marked as changed.
  EXPECT_TRUE(fix.store->profilesDirty());
  EXPECT_TRUE(fix.store->configDirty());

  EXPECT_EQ(savedCalls, 1);
  // These values reach the engine through the callback in makePage, which reads them from the
  // store. They match only if the new profile was already active when the callback ran.
  EXPECT_NEAR(fake.state->cpiX, 800, 1e-9);
  EXPECT_NEAR(fake.state->cpiY, 1610, 1e-9);
  EXPECT_TRUE(page->state()->samples().empty());
  EXPECT_EQ(currentSnackBarText(page), "已保存档案「办公室」，距离不再是估算值");
  QWidget* bar = currentSnackBar(page);
  EXPECT_EQ(bar->width(), 320);
  EXPECT_EQ(bar->findChild<QLabel*>("snackBarText")->font().pixelSize(), 13);
}

TEST_F(CalibrationPageTest, ATakenNameGetsANumberAndTheSnackBarNamesItAsStored) {
  // Both the plain name and its "(2)" form are taken, so the search for a free name has to go on
  // to "(3)".
  for (const char* taken : {"我的鼠标 3-7", "我的鼠标 3-7 (2)"}) {
    Profile p = Profile::defaultProfile();
    p.id = std::string("p_") + taken;
    p.name = taken;
    fix.store->profiles.push_back(p);
  }
  makePage();
  measure(800 * 10 / 2.54);
  answerName(QStringLiteral("我的鼠标 3-7"));
  EXPECT_EQ(fix.store->profiles.back().name, "我的鼠标 3-7 (3)");
  // Samples only along X: both axes take the X mean.
  EXPECT_NEAR(fix.store->profiles.back().cpiX, 800, 1e-9);
  EXPECT_NEAR(fix.store->profiles.back().cpiY, 800, 1e-9);
  EXPECT_EQ(currentSnackBarText(page), "已保存档案「我的鼠标 3-7 (3)」，距离不再是估算值");
}

TEST_F(CalibrationPageTest, CancelOrABlankNameSavesNothing) {
  makePage();
  measure(800 * 10 / 2.54);
  const size_t before = fix.store->profiles.size();
  // A copy, not a reference, so a change to the config would show in the comparison below.
  const std::string active = fix.store->config.activeProfileId;

  // The name is valid here, so it is the cancel button alone that prevents the save. In the next
  // call the button is save, and the name trimmed to nothing prevents it.
  answerName(QStringLiteral("办公室"), QStringLiteral("取消"));
  answerName(QStringLiteral("   "));
  // Dismissed by a click outside the dialog.
  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return nameField() != nullptr; }));
  // The dialog's parent widget takes the click, close to its top left corner, where the dialog
  // does not reach.
  QTest::mouseClick(nameDialog()->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(spinUntil([&] { return nameDialog() == nullptr; }));
  spinRounds();

  EXPECT_EQ(fix.store->profiles.size(), before);
  EXPECT_EQ(fix.store->config.activeProfileId, active);
  EXPECT_EQ(savedCalls, 0);
  // The measurement survives all three attempts, so a person who backs out can still save it. A
  // completed save empties the list.
  EXPECT_EQ(page->state()->samples().size(), 1u);
  EXPECT_EQ(currentSnackBarText(page), "");
  EXPECT_EQ(fake.state->lastBool[0], 0) << "the input method goes off however the dialog closed";
}

TEST_F(CalibrationPageTest, WithoutAnEngineTheNameDialogStillOpens) {
  makePage(false);
  // The outer optional is empty until the question has been answered; the inner one is the answer.
  // A single optional could not tell "still open" from "closed without a name".
  std::optional<std::optional<QString>> answer;
  // The page and the result slot are passed as parameters, which are copied into the coroutine's
  // frame. Captures would stay in the lambda object, which the coroutine does not keep alive.
  auto ask = [](CalibrationPage* p,
                std::optional<std::optional<QString>>* out) -> QCoro::Task<void> {
    *out = co_await CalibrationPageProbe::askName(*p);
  };
  auto task = ask(page, &answer);
  ASSERT_TRUE(spinUntil([&] { return nameField() != nullptr; }));
  EXPECT_EQ(nameField()->text(), "我的鼠标 3-7");
  QTest::mouseClick(buttonNamed(nameDialog(), QStringLiteral("保存")), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
  // The suggested name was not edited, and accepting it as it stands returns it whole.
  EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("我的鼠标 3-7")));
}

TEST_F(CalibrationPageTest, AnEngineThatSawNoMouseLeavesTheDeviceEmpty) {
  fake.state->deviceCount = 0;
  // A leftover name is planted so that a page which ignored the count of 0 would store "stale".
  // The call counter below also shows that the name was never requested.
  std::strcpy(fake.state->deviceName, "stale");
  makePage();
  measure(800 * 10 / 2.54);
  answerName(QStringLiteral("办公室"));
  EXPECT_EQ(fix.store->profiles.back().device, "");
  EXPECT_EQ(fake.state->deviceNameCalls, 0);
}

}  // namespace

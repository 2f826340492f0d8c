// A real measuring run: the real engine library captures XTest motion on a private X
// server while the page (drawn offscreen) measures, saves the profile and hands the engine
// its new counts per inch.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "engine/odrix_ffi.h"
#include "page_test_support.h"
#include "ui/calibration/calibration_page.h"
#include "ui/calibration/calibration_state.h"
#include "ui/calibration/measure_pad.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/visible_texts.h"
// Last: Xlib's macros (Bool, Status, None, …) break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "support/private_xserver.h"

using namespace pagetest;

namespace {

Display* gInput = nullptr;
OdrixEngine* gEngine = nullptr;

// Relative motion in steps of at most 200 counts, back and forth so the pointer stays on
// the screen; the engine sums absolute counts per axis.
void moveBy(int totalX, int totalY) {
  int sign = 1;
  while (totalX > 0 || totalY > 0) {
    const int dx = std::min(totalX, 200), dy = std::min(totalY, 200);
    XTestFakeRelativeMotionEvent(gInput, sign * dx, sign * dy, CurrentTime);
    totalX -= dx;
    totalY -= dy;
    sign = -sign;
  }
  XFlush(gInput);
}

class CalibrationX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(nimbrel::test::PrivateXServer::ensure()) << "Xvfb could not start";
    gInput = XOpenDisplay(nullptr);
    ASSERT_NE(gInput, nullptr);
    // Kept for the whole process: the engine shuts down with it.
    gEngine = OdrixEngine::openFrom(REAL_ENGINE_DIR).release();
    ASSERT_NE(gEngine, nullptr);
    ASSERT_TRUE(gEngine->start()) << gEngine->lastError().toStdString();
  }

  void SetUp() override {
    ASSERT_NE(gEngine, nullptr);
    ASSERT_NE(fix.store, nullptr);
    gEngine->setSensitivity(800, 800);
    page = new CalibrationPage(
        fix.store.get(), gEngine,
        [this] {
          ++savedCalls;
          gEngine->setSensitivity(fix.store->sensitivityX(), fix.store->sensitivityY());
        },
        &window);
    window.resize(900, 1400);
    page->resize(window.size());
    window.show();
    spinRounds();
  }

  // Waits until the live count on the pad reaches n (the page peeks every 80 ms).
  bool liveCountReaches(double n) {
    return QTest::qWaitFor([&] { return page->state()->liveCounts() >= n; }, 10000);
  }

  // Waits until the engine has taken every packet sent so far, with one marker move.
  void settleEngine() {
    const int64_t before = gEngine->snapshot().mouseEvents;
    XTestFakeRelativeMotionEvent(gInput, 0, 1, CurrentTime);
    XFlush(gInput);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gEngine->snapshot().mouseEvents > before; }, 10000));
    // Whatever else was in flight has arrived by now too.
    int64_t last = -1;
    while (last != gEngine->snapshot().mouseEvents) {
      last = gEngine->snapshot().mouseEvents;
      QTest::qWait(50);
    }
  }

  void pickAxis(const QString& label) {
    auto* sel = page->axisSelector();
    for (int i = 0; i < sel->count(); ++i)
      if (sel->segment(i)->text() == label) QTest::mouseClick(sel->segment(i), Qt::LeftButton);
  }

  StoreFixture fix;
  QWidget window;
  CalibrationPage* page = nullptr;
  int savedCalls = 0;
};

TEST_F(CalibrationX11Test,
       ARulerRunPerAxisGivesTheirCountsPerInchAndTheSavedProfileDrivesTheEngine) {
  settleEngine();
  // Along X: 4000 counts over 12.7 cm (five inches) is 800 counts per inch.
  page->distanceField()->setText(QStringLiteral("12.7"));
  QTest::mousePress(page->pad(), Qt::LeftButton);
  ASSERT_TRUE(page->state()->measuring());
  moveBy(4000, 0);
  ASSERT_TRUE(liveCountReaches(4000)) << page->state()->liveCounts();
  QTest::mouseRelease(page->pad(), Qt::LeftButton);
  ASSERT_EQ(page->state()->samples().size(), 1u);
  EXPECT_EQ(page->state()->samples()[0].counts, 4000);
  EXPECT_NEAR(page->state()->samples()[0].cpi, 800.0, 1e-9);
  QStringList shown = visibleTexts(page->resultsCard());
  EXPECT_TRUE(shown.contains("4000 计数 ÷ 13 厘米"));
  EXPECT_TRUE(shown.contains("800.0"));

  // Along Y with Space: 6400 counts over four inches is 1600.
  pickAxis(QStringLiteral("前后"));
  page->distanceField()->setText(QStringLiteral("10.16"));
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  ASSERT_TRUE(page->state()->measuring());
  moveBy(0, 6400);
  ASSERT_TRUE(liveCountReaches(6400));
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  ASSERT_EQ(page->state()->samples().size(), 2u);
  EXPECT_EQ(page->state()->samples()[1].counts, 6400);
  EXPECT_NEAR(page->state()->samples()[1].cpi, 1600.0, 1e-9);

  // Save: the callback hands the engine the new profile's counts per inch.
  QTest::mouseClick(page->saveButton(), Qt::LeftButton);
  QLineEdit* field = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    QWidget* d = topDialog(page);
    field = d ? d->findChild<QLineEdit*>(QStringLiteral("profileNameField")) : nullptr;
    return field != nullptr;
  }));
  field->setText(QStringLiteral("实测"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return savedCalls == 1; }));
  EXPECT_NEAR(fix.store->sensitivityX(), 800, 1e-9);
  EXPECT_NEAR(fix.store->sensitivityY(), 1600, 1e-9);

  // Distances recorded from now on use them: 800 counts along X and 1600 along Y are one
  // inch each.
  settleEngine();
  const Counters before = gEngine->snapshot();
  XTestFakeRelativeMotionEvent(gInput, 800, 0, CurrentTime);
  XTestFakeRelativeMotionEvent(gInput, 0, 1600, CurrentTime);
  XFlush(gInput);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return gEngine->snapshot().mouseEvents >= before.mouseEvents + 2; }, 10000));
  const Counters after = gEngine->snapshot();
  EXPECT_NEAR(after.moveCm - before.moveCm, 2 * 2.54, 1e-9);
}

TEST_F(CalibrationX11Test, CancelDropsTheRunAndAShortRunIsRefusedWithItsCount) {
  settleEngine();
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  moveBy(3000, 0);
  ASSERT_TRUE(liveCountReaches(3000));
  QTest::keyClick(page->keysFocus(), Qt::Key_Escape);
  EXPECT_FALSE(page->state()->measuring());
  EXPECT_EQ(page->messageText(), "已取消这次测量");
  EXPECT_TRUE(page->state()->samples().empty());

  // A new run counts from zero.
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  moveBy(30, 0);
  ASSERT_TRUE(liveCountReaches(30));
  settleEngine();  // one count along Y only
  QTest::keyClick(page->keysFocus(), Qt::Key_Space);
  EXPECT_EQ(page->messageText(),
            "只记录到 30 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）");
  EXPECT_TRUE(page->state()->samples().empty());
}

}  // namespace

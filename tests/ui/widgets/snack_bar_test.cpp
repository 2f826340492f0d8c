// Snack bars in screen tests run on their window's own clock: one stays for exactly its
// duration on that clock, a newer one replaces it and counts from its own start, and a
// second window's bars keep their own time.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>

#include "support/snack_clocks.h"
#include "ui/widgets/dialog_host.h"
#include "widget_test_app.h"

namespace {

using std::chrono::milliseconds;

TEST(SnackBar, RunsOutOnItsWindowsClockAndEachWindowKeepsItsOwn) {
  ensureWidgetApp();
  QWidget window;
  window.resize(600, 400);
  window.show();
  // The window had its clock before its first snack bar: nobody asked for it.
  showSnackBar(&window, QStringLiteral("已保存"), 4000);
  ManualClock& clock = snackClockOf(&window);
  clock.advance(milliseconds(3999));
  EXPECT_EQ(currentSnackBarText(&window), QStringLiteral("已保存"));
  clock.advance(milliseconds(1));
  EXPECT_EQ(currentSnackBarText(&window), QString());

  showSnackBar(&window, QStringLiteral("第一条"), 4000);
  clock.advance(milliseconds(3000));
  showSnackBar(&window, QStringLiteral("第二条"), 2000);
  EXPECT_EQ(currentSnackBarText(&window), QStringLiteral("第二条"));
  clock.advance(milliseconds(1999));
  EXPECT_EQ(currentSnackBarText(&window), QStringLiteral("第二条"))
      << "the one it replaced must not take it away";
  clock.advance(milliseconds(1));
  EXPECT_EQ(currentSnackBarText(&window), QString());

  QWidget other;
  other.resize(400, 300);
  other.show();
  showSnackBar(&other, QStringLiteral("别处"), 1000);
  clock.advance(milliseconds(5000));
  EXPECT_EQ(currentSnackBarText(&other), QStringLiteral("别处"));
  EXPECT_EQ(snackClockOf(&other).now(), milliseconds(0)) << "a new window starts its own time";
  snackClockOf(&other).advance(milliseconds(1000));
  EXPECT_EQ(currentSnackBarText(&other), QString());
}

}  // namespace

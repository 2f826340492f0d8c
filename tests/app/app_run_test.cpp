// The real program on its own X server: a data folder with consent and onboarding done,
// pointer movement through XTest, and today's distance in the month file after the
// periodic save, after closing the window and after SIGTERM. A second start shows the
// running program's window and ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/format.h"
#include "data/json.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>

#include "engine/tray/tray_host.h"
#include "support/private_xserver.h"
#include "support/program_run.h"

using namespace std::chrono;
using nimbrel::test::waitFor;

namespace {

using nimbrel::test::closeWindow;
using nimbrel::test::findMainWindow;
using nimbrel::test::mapped;

void wiggle(Display* d, int steps) { nimbrel::test::wiggle(d, steps, 10ms); }

class Run : public nimbrel::test::ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    if (!setUpDone()) return;
    _data.write("config.json",
                R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
  }
  void TearDown() override {
    stopProgram(_first);
    stopProgram(_second);
    ProgramRun::TearDown();
  }

  void launch(QProcess& p, QStringList args = {}) { startProgram(p, programEnvironment(), args); }

  // Today's distance as the month file holds it, or -1.
  double savedToday() const {
    const std::string key = dateKey(system_clock::now());
    const QByteArray bytes =
        _data.read(QString::fromStdString("daily/" + key.substr(0, 7) + ".json"));
    if (bytes.isEmpty()) return -1;
    const auto j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (!j.is_object() || !j["days"].contains("|" + key)) return -1;
    return j["days"]["|" + key].value("cm", -1.0);
  }

  Window waitForWindow() {
    Window w = 0;
    waitFor([&] { return (w = findMainWindow(_display)) != 0; });
    return w;
  }

  QProcess _first, _second;
};

TEST_F(Run, CountsMovementIntoTheMonthFileAndSavesWhenTheWindowCloses) {
  launch(_first);
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u) << "no window of class NimbrelWindow";
  EXPECT_TRUE(waitFor([&] { return mapped(_display, w); }));
  // Move until the 10 s save has written today's distance.
  double saved = -1;
  EXPECT_TRUE(waitFor(
      [&] {
        wiggle(_display, 10);
        return (saved = savedToday()) > 0;
      },
      20000))
      << "no distance saved within 20 s";
  wiggle(_display, 50);
  closeWindow(_display, w);  // the tray is off here: closing quits, saving first
  ASSERT_TRUE(_first.waitForFinished(8000));
  EXPECT_EQ(_first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(_first.exitCode(), 0);
  EXPECT_GT(savedToday(), saved);
}

TEST_F(Run, ASecondStartShowsTheFirstAndSigtermSavesBeforeTheEnd) {
  // Started minimised, the window stays hidden only while a tray icon can bring it back.
  nimbrel::test::TestTrayHost tray(0, 0);
  ASSERT_TRUE(tray.ok());
  _data.write(
      "config.json",
      R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true, "tray_enabled": true})");
  const auto launched = steady_clock::now();
  launch(_first, {"--start-minimized"});
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(mapped(_display, w));

  launch(_second);
  ASSERT_TRUE(_second.waitForFinished(8000));
  EXPECT_EQ(_second.exitCode(), 0);
  EXPECT_TRUE(waitFor([&] { return mapped(_display, w); })) << "the running window was not shown";
  EXPECT_EQ(_first.state(), QProcess::Running);

  const double before = savedToday();
  wiggle(_display, 150);  // capture runs well before this ends
  // The periodic save comes 10 s after collecting starts; on a slow machine this point can
  // lie past it, and only then may the wiggle be partly saved already.
  if (steady_clock::now() - launched < 9s) {
    EXPECT_LT(savedToday(), 0);
  }
  ::kill(static_cast<pid_t>(_first.processId()), SIGTERM);
  ASSERT_TRUE(_first.waitForFinished(8000));
  EXPECT_EQ(_first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(_first.exitCode(), 0);
  EXPECT_GT(savedToday(), std::max(before, 0.0));
}

TEST_F(Run, StartedMinimisedWithoutATrayHostTheWindowShows) {
  _data.write(
      "config.json",
      R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true, "tray_enabled": true})");
  launch(_first, {"--start-minimized"});
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitFor([&] { return mapped(_display, w); })) << "no tray icon and no window";
}

}  // namespace

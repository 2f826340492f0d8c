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
#include <nlohmann/json.hpp>
#include <thread>

#include "core/format.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>

#include "support/private_xserver.h"
#include "engine/tray/tray_host.h"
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
    data_.write("config.json",
                R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true})");
  }
  void TearDown() override {
    stopProgram(first_);
    stopProgram(second_);
    ProgramRun::TearDown();
  }

  void launch(QProcess& p, QStringList args = {}) { startProgram(p, programEnvironment(), args); }

  // Today's distance as the month file holds it, or -1.
  double savedToday() const {
    const std::string key = dateKey(system_clock::now());
    const QByteArray bytes =
        data_.read(QString::fromStdString("daily/" + key.substr(0, 7) + ".json"));
    if (bytes.isEmpty()) return -1;
    const auto j = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (!j.is_object() || !j["days"].contains("|" + key)) return -1;
    return j["days"]["|" + key].value("cm", -1.0);
  }

  Window waitForWindow() {
    Window w = 0;
    waitFor([&] { return (w = findMainWindow(display_)) != 0; });
    return w;
  }

  QProcess first_, second_;
};

TEST_F(Run, CountsMovementIntoTheMonthFileAndSavesWhenTheWindowCloses) {
  launch(first_);
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u) << "no window of class NimbrelWindow";
  EXPECT_TRUE(waitFor([&] { return mapped(display_, w); }));
  // Move until the 10 s save has written today's distance.
  double saved = -1;
  EXPECT_TRUE(waitFor(
      [&] {
        wiggle(display_, 10);
        return (saved = savedToday()) > 0;
      },
      20000))
      << "no distance saved within 20 s";
  wiggle(display_, 50);
  closeWindow(display_, w);  // the tray is off here: closing quits, saving first
  ASSERT_TRUE(first_.waitForFinished(8000));
  EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first_.exitCode(), 0);
  EXPECT_GT(savedToday(), saved);
}

TEST_F(Run, ASecondStartShowsTheFirstAndSigtermSavesBeforeTheEnd) {
  // Started minimised, the window stays hidden only while a tray icon can bring it back.
  nimbrel::test::TestTrayHost tray(0, 0);
  ASSERT_TRUE(tray.ok());
  data_.write("config.json",
              R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true, "tray_enabled": true})");
  const auto launched = steady_clock::now();
  launch(first_, {"--start-minimized"});
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(mapped(display_, w));

  launch(second_);
  ASSERT_TRUE(second_.waitForFinished(8000));
  EXPECT_EQ(second_.exitCode(), 0);
  EXPECT_TRUE(waitFor([&] { return mapped(display_, w); })) << "the running window was not shown";
  EXPECT_EQ(first_.state(), QProcess::Running);

  const double before = savedToday();
  wiggle(display_, 150);  // capture runs well before this ends
  // The periodic save comes 10 s after collecting starts; on a slow machine this point can
  // lie past it, and only then may the wiggle be partly saved already.
  if (steady_clock::now() - launched < 9s) EXPECT_LT(savedToday(), 0);
  ::kill(static_cast<pid_t>(first_.processId()), SIGTERM);
  ASSERT_TRUE(first_.waitForFinished(8000));
  EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first_.exitCode(), 0);
  EXPECT_GT(savedToday(), std::max(before, 0.0));
}

TEST_F(Run, StartedMinimisedWithoutATrayHostTheWindowShows) {
  data_.write("config.json",
              R"({"schema": 1, "privacy_agreed_version": "1.3", "onboarded": true, "tray_enabled": true})");
  launch(first_, {"--start-minimized"});
  const Window w = waitForWindow();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(waitFor([&] { return mapped(display_, w); })) << "no tray icon and no window";
}

}  // namespace

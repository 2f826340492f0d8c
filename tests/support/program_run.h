// Running the real program on the private X server: its own data, runtime and config
// folders, the environment it starts with, and pointer movement through XTest.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "support/qt_app.h"
#include "support/spin_until.h"
#include "support/temp_dir.h"

// X11 after Qt: its macros (Status, Bool) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "support/private_xserver.h"

namespace nimbrel::test {

// Moves the pointer back and forth, steps times, pausing between moves.
inline void wiggle(Display* d, int steps, std::chrono::milliseconds pause) {
  for (int i = 0; i < steps; ++i) {
    XTestFakeRelativeMotionEvent(d, (i % 2) ? -40 : 40, 0, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(pause);
  }
}

// The main window: the top-level window whose WM_CLASS class is "NimbrelWindow".
inline Window findMainWindow(Display* d) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, children[i], &hint)) {
      if (hint.res_class && std::strcmp(hint.res_class, "NimbrelWindow") == 0) found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
  }
  if (children) XFree(children);
  return found;
}

inline bool mapped(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Asks the window to close, as its close button does.
inline void closeWindow(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    if (!PrivateXServer::ensure()) GTEST_SKIP() << "Xvfb cannot run";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    QDir().mkpath(runtime_.path());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // A subclass's SetUp goes on only when this returns true.
  bool setUpDone() const { return !IsSkipped() && !HasFatalFailure(); }

  QProcessEnvironment programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NIMBREL_DATA", data_.path());
    env.insert("XDG_RUNTIME_DIR", runtime_.path());  // the single-program lock lives here
    env.insert("XDG_CONFIG_HOME", config_.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    return env;
  }

  void startProgram(QProcess& p, const QProcessEnvironment& env, const QStringList& args) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(NIMBREL_BIN, args);
    ASSERT_TRUE(p.waitForStarted(5000));
  }

  static void stopProgram(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished(3000);
  }

  TempDir data_, runtime_, config_;
  Display* display_ = nullptr;
};

}  // namespace nimbrel::test

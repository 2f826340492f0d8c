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

// Whether the window says it answers _NET_WM_PING, the window managers' "not responding"
// probe.
inline bool answersPing(Display* d, Window w) {
  Atom* protocols = nullptr;
  int n = 0;
  bool found = false;
  if (XGetWMProtocols(d, w, &protocols, &n)) {
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    for (int i = 0; i < n; ++i) found = found || protocols[i] == ping;
    XFree(protocols);
  }
  return found;
}

// Sends w a _NET_WM_PING and waits for its answer on the root window: the program answers
// it from the thread that runs its window, between the events it handles, so the round
// trip is how long that thread keeps the window waiting. Negative when no answer came
// within limit. This thread's events are handled meanwhile (a fake service may run on it).
inline std::chrono::milliseconds pingRoundTrip(Display* d, Window w,
                                               std::chrono::milliseconds limit) {
  using namespace std::chrono;
  static long stamp = 0;
  const Window root = DefaultRootWindow(d);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  // The program sends its answer to the root for structure notices and the redirect
  // (the window manager's): the first needs no redirect to listen.
  XSelectInput(d, root, StructureNotifyMask);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(ping);
  ev.xclient.data.l[1] = ++stamp;  // no server time is needed; it tells the answers apart
  ev.xclient.data.l[2] = long(w);
  const auto sent = steady_clock::now();
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
  while (steady_clock::now() - sent < limit) {
    while (XPending(d)) {
      XEvent got{};
      XNextEvent(d, &got);
      if (got.type == ClientMessage && got.xclient.window == root &&
          got.xclient.message_type == protocols && Atom(got.xclient.data.l[0]) == ping &&
          got.xclient.data.l[1] == stamp)
        return duration_cast<milliseconds>(steady_clock::now() - sent);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(1ms);
  }
  return milliseconds(-1);
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    if (!PrivateXServer::ensure()) GTEST_SKIP() << "Xvfb cannot run";
    _display = XOpenDisplay(nullptr);
    ASSERT_NE(_display, nullptr);
    QDir().mkpath(_runtime.path());
    QFile::setPermissions(_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    if (_display) XCloseDisplay(_display);
  }

  // A subclass's SetUp goes on only when this returns true.
  bool setUpDone() const { return !IsSkipped() && !HasFatalFailure(); }

  QProcessEnvironment programEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NIMBREL_DATA", _data.path());
    env.insert("XDG_RUNTIME_DIR", _runtime.path());  // the single-program lock lives here
    env.insert("XDG_CONFIG_HOME", _config.path());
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

  TempDir _data, _runtime, _config;
  Display* _display = nullptr;
};

}  // namespace nimbrel::test

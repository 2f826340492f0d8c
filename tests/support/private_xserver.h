// A private Xvfb for tests that click, grab or watch the stacking order, so that they
// neither disturb nor get disturbed by other tests on the shared display. The server is
// started on first use, DISPLAY points at it for the rest of the process, and it is
// stopped when the process exits.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/wait_for.h"

namespace nimbrel::test {

// Starts an Xvfb of its own on a free display and waits until it answers; the display
// name (":N"), or "" when Xvfb cannot be run. The caller stops it with stopXvfb.
inline std::string startXvfb(pid_t& pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid = fork();
  if (pid == 0) {
    // A test that crashes must not leave its server behind holding the runner's output.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return "";
  }
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return "";
  const std::string display = ":" + number;
  for (int i = 0; i < 100; ++i) {
    if (Display* dpy = XOpenDisplay(display.c_str())) {
      XCloseDisplay(dpy);
      return display;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

inline void stopXvfb(pid_t pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

class PrivateXServer {
 public:
  // Starts the server once; false when Xvfb cannot be run.
  static bool ensure() {
    static PrivateXServer server;
    return server._ok;
  }

 private:
  PrivateXServer() {
    const std::string display = startXvfb(_pid);
    if (display.empty()) return;
    setenv("DISPLAY", display.c_str(), 1);
    _ok = true;
  }
  ~PrivateXServer() { stopXvfb(_pid); }

  pid_t _pid = -1;
  bool _ok = false;
};

// Pointer input through XTest on a connection of the test's own.
inline void fakeMove(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XSync(dpy, False);
}
inline void fakeButton(Display* dpy, unsigned button, bool press) {
  XTestFakeButtonEvent(dpy, button, press ? True : False, CurrentTime);
  XSync(dpy, False);
}
inline void fakeKey(Display* dpy, unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(dpy, keysym);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XSync(dpy, False);
}
inline void fakeClick(Display* dpy, int x, int y, unsigned button = 1) {
  fakeMove(dpy, x, y);
  fakeButton(dpy, button, true);
  fakeButton(dpy, button, false);
}

// True while another client holds the pointer grabbed (a popup menu is open and ready).
inline bool pointerGrabbedElsewhere(Display* dpy) {
  const int status = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask,
                                  GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
  if (status == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);
  return status == AlreadyGrabbed;
}

// True while another client holds the keyboard grabbed (a popup menu takes it after the
// pointer, so keys sent before this would go elsewhere).
inline bool keyboardGrabbedElsewhere(Display* dpy) {
  const int status =
      XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (status == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
  XSync(dpy, False);
  return status == AlreadyGrabbed;
}

}  // namespace nimbrel::test

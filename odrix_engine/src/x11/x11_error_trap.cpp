#include "x11_error_trap.h"

#include <poll.h>
#include <sys/socket.h>

#include <mutex>

namespace odrix::x11 {

namespace {
thread_local ErrorTrap* activeTrap = nullptr;
}

int handleXError(Display* display, XErrorEvent*) {
  for (ErrorTrap* trap = activeTrap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display) {
      trap->failed_ = true;
      break;
    }
  }
  return 0;
}

namespace {
// Xlib's own handler ends the process on a broken connection; this one returns, so that
// each connection's exit handler decides (ours end only their thread, any other the
// process, as before).
int handleIoError(Display*) { return 0; }
}  // namespace

void installErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(handleXError);
    XSetIOErrorHandler(handleIoError);
  });
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(activeTrap) {
  XSync(display_, False);
  failed_ = false;
  activeTrap = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  activeTrap = outer_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return failed_;
}

Display* openDisplay() {
  installErrorHandler();
  return XOpenDisplay(nullptr);
}

namespace {
void markLost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }
}  // namespace

void surviveLostConnection(Display* display, std::atomic<bool>* lost) {
  XSetIOErrorExitHandler(display, &markLost, lost);
}

bool serverGone(Display* display, short revents) {
  if (revents & (POLLHUP | POLLERR)) return true;
  char probe;
  return (revents & POLLIN) &&
         ::recv(ConnectionNumber(display), &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace odrix::x11

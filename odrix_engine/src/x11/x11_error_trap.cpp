#include "x11_error_trap.h"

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

void installErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(handleXError);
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

}  // namespace odrix::x11

#include "x11_error_trap.h"

#include <poll.h>
#include <sys/socket.h>

#include <mutex>

namespace odrix::x11 {

namespace {
thread_local ErrorTrap* activeTrap = nullptr;
}

int handleXError(Display* display, XErrorEvent*) {
  for (ErrorTrap* trap = activeTrap; trap != nullptr; trap = trap->_outer) {
    if (trap->_display == display) {
      trap->_failed = true;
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

ErrorTrap::ErrorTrap(Display* display) : _display(display), _outer(activeTrap) {
  XSync(_display, False);
  _failed = false;
  activeTrap = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(_display, False);
  activeTrap = _outer;
}

bool ErrorTrap::failed() {
  XSync(_display, False);
  return _failed;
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

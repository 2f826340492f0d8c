// X protocol errors without the default handler, which would end the process. Our
// connections talk to windows owned by other clients (the tray host, the runner's
// window) that may vanish at any moment.
#pragma once

#include <X11/Xlib.h>

#include <atomic>

namespace odrix::x11 {

// Installs, once per process, an error handler that records errors for an active
// trap on the calling thread and otherwise ignores them.
void installErrorHandler();

// Catches the errors of the requests made on one connection while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server to answer every request made so far; true when any failed.
  bool failed();

 private:
  friend int handleXError(Display*, XErrorEvent*);
  Display* _display;
  ErrorTrap* _outer;
  bool _failed = false;
};

// Opens a connection to the default display with the error handler installed.
Display* openDisplay();

// Where Xlib finds the connection broken, sets *lost and returns instead of ending the
// process. A lost connection's Display is then left alone (never closed).
void surviveLostConnection(Display* display, std::atomic<bool>* lost);

// After a poll of the connection's descriptor that reported `revents`: whether the server
// has gone (hung up, or readable with nothing to read). Looked at before Xlib reads, so
// that only the thread ends.
bool serverGone(Display* display, short revents);

}  // namespace odrix::x11

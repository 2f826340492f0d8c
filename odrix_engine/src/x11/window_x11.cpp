// The runner's main window on X11: the window of this process whose WM_CLASS class is
// "NimbrelWindow". Input method, backdrop, title bar and DPI awareness have no X11
// counterpart and are kept as no-ops with the same state rules.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "system_service.h"
#include "x11_error_trap.h"
#include "x11_property.h"

namespace {

constexpr const char* kMainWindowClass = "NimbrelWindow";
// Deep enough for a client window under a window manager's frame and its decorations.
constexpr int kSearchDepth = 3;

std::mutex windowMutex;            // guards the connection below
Display* windowDisplay = nullptr;  // our own connection for the window exports
std::atomic<Window> mainWindowCache{0};
bool imeDetached = false;

std::atomic<bool> windowDisplayLost{false};

Display* display() {
  if (windowDisplayLost.load()) return nullptr;
  if (windowDisplay == nullptr) {
    windowDisplay = odrix::x11::openDisplay();
    // A lost server must not end the process; the connection is then left alone.
    if (windowDisplay != nullptr)
      odrix::x11::surviveLostConnection(windowDisplay, &windowDisplayLost);
  }
  return windowDisplay;
}

// The connection goes with the library.
struct WindowDisplayCloser {
  ~WindowDisplayCloser() {
    std::lock_guard lock(windowMutex);
    if (windowDisplay != nullptr && !windowDisplayLost.load()) XCloseDisplay(windowDisplay);
    windowDisplay = nullptr;
  }
} windowDisplayCloser;

bool hasMainClass(Display* d, Window w) {
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) == 0) return false;
  const bool match =
      hint.res_class != nullptr && std::strcmp(hint.res_class, kMainWindowClass) == 0;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

bool ownedByThisProcess(Display* d, Window w) {
  const auto pid =
      odrix::x11::readProperty32(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
  const bool mine = pid && static_cast<pid_t>(*pid) == getpid();
  if (!mine) return false;
  // A pid means nothing for a client on another machine.
  XTextProperty machine{};
  if (XGetWMClientMachine(d, w, &machine) == 0) return true;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const bool same = machine.value != nullptr && machine.format == 8 &&
                    std::strlen(host) == machine.nitems &&
                    std::memcmp(host, machine.value, machine.nitems) == 0;
  if (machine.value) XFree(machine.value);
  return same;
}

bool isMainWindow(Display* d, Window w) { return hasMainClass(d, w) && ownedByThisProcess(d, w); }

Window search(Display* d, Window parent, int depth) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    if (isMainWindow(d, children[i]))
      found = children[i];
    else if (depth > 1)
      found = search(d, children[i], depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Called with windowMutex held.
Window findMainWindow(Display* d) {
  odrix::x11::ErrorTrap trap(d);
  const Window cached = mainWindowCache.load();
  if (cached != 0) {
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(d, cached, &attrs) != 0 && !trap.failed() && isMainWindow(d, cached) &&
        !trap.failed())
      return cached;
  }
  Window found = 0;
  for (int s = 0; s < ScreenCount(d) && found == 0; ++s)
    found = search(d, RootWindow(d, s), kSearchDepth);
  if (trap.failed()) found = 0;
  mainWindowCache.store(found);
  return found;
}

bool iconic(Display* d, Window w) {
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  return odrix::x11::readProperty32(d, w, wmState, wmState) ==
         static_cast<unsigned long>(IconicState);
}

int screenOf(Display* d, Window w) {
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(d, w, &attrs) == 0 || attrs.screen == nullptr) return DefaultScreen(d);
  return XScreenNumberOfScreen(attrs.screen);
}

// Runs `act` on the main window with the connection held; nothing when there is none.
template <typename Act>
void onMainWindow(Act act) {
  std::lock_guard lock(windowMutex);
  Display* d = display();
  if (d == nullptr) return;
  const Window w = findMainWindow(d);
  if (w == 0) return;
  odrix::x11::ErrorTrap trap(d);
  act(d, w, trap);
}

void show() {
  onMainWindow([](Display* d, Window w, odrix::x11::ErrorTrap&) {
    // Mapping also brings an iconified window back (ICCCM); then ask the window manager
    // to raise and focus it.
    XMapRaised(d, w);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // a request from an application
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, RootWindow(d, screenOf(d, w)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  });
}

void hide() {
  onMainWindow(
      [](Display* d, Window w, odrix::x11::ErrorTrap&) { XWithdrawWindow(d, w, screenOf(d, w)); });
}

bool isVisible() {
  bool visible = false;
  onMainWindow([&](Display* d, Window w, odrix::x11::ErrorTrap& trap) {
    XWindowAttributes attrs{};
    // An iconified window still counts as shown, as a minimised one does on Windows.
    visible = XGetWindowAttributes(d, w, &attrs) != 0 &&
              (attrs.map_state == IsViewable || iconic(d, w)) && !trap.failed();
  });
  return visible;
}

// X11 has no per-window input-method context to detach (the toolkit owns it); only the
// detach and re-attach pairing is kept, and only while the main window exists.
void setImeEnabled(bool on) {
  onMainWindow([on](Display*, Window, odrix::x11::ErrorTrap&) {
    if (!on && !imeDetached)
      imeDetached = true;
    else if (on && imeDetached)
      imeDetached = false;
  });
}

// No Mica backdrop and no immersive title bar on X11.
void setMica(bool, bool) {}

// X11 has no per-process DPI awareness switch: every X client already sees real pixels.
bool makeDpiAware() { return true; }

constexpr odrix::WindowBackend kBackend{&show,          &hide,    &isVisible,
                                        &setImeEnabled, &setMica, &makeDpiAware};

[[maybe_unused]] const bool kInstalled = odrix::windowBackendSlot.install(&kBackend);

}  // namespace

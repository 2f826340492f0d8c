// A small system-tray host for the tests: it owns the tray selection of screen 0,
// announces itself to the root window, embeds the icons that ask to be docked in a
// window of its own, and on exit leaves them to the X server's save-set rules, as a
// real tray host that crashes or restarts would.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

namespace nimbrel::test {

class TestTrayHost {
 public:
  static constexpr int kIconOffset = 8;
  static constexpr int kIconSize = 24;

  TestTrayHost(int x, int y) : _x(x), _y(y) {
    _thread = std::thread([this] { run(); });
    while (!_ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TestTrayHost() {
    _stop.store(true);
    _thread.join();
  }

  bool ok() const { return _ok.load(); }
  // The embedded icon window, 0 while none is docked.
  Window icon() const { return _icon.load(); }
  int dockRequests() const { return _docks.load(); }
  // Root coordinates of the middle of the icon.
  int iconX() const { return _x + kIconOffset + kIconSize / 2; }
  int iconY() const { return _y + kIconOffset + kIconSize / 2; }

 private:
  void run() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      _ready.store(true);
      return;
    }
    const Window root = DefaultRootWindow(d);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(d, 0);
    attrs.event_mask = SubstructureNotifyMask;
    const Window host =
        XCreateWindow(d, root, _x, _y, 120, 40, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XMapRaised(d, host);
    XSetSelectionOwner(d, selection, host, CurrentTime);
    _ok.store(XGetSelectionOwner(d, selection) == host);
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = XInternAtom(d, "MANAGER", False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(host);
    XSendEvent(d, root, False, StructureNotifyMask, &announce);
    XSync(d, False);
    _ready.store(true);

    while (!_stop.load()) {
      while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == opcode &&
            ev.xclient.data.l[1] == 0) {
          const Window icon = static_cast<Window>(ev.xclient.data.l[2]);
          ++_docks;
          XAddToSaveSet(d, icon);
          XReparentWindow(d, icon, host, kIconOffset, kIconOffset);
          XResizeWindow(d, icon, kIconSize, kIconSize);
          XMapWindow(d, icon);
          XSync(d, False);
          _icon.store(icon);
        } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == _icon.load()) {
          _icon.store(0);
        }
      }
      pollfd pfd{ConnectionNumber(d), POLLIN, 0};
      poll(&pfd, 1, 10);
    }
    // Closing the connection gives up the selection and hands the icon back to the root.
    XCloseDisplay(d);
  }

  int _x, _y;
  std::thread _thread;
  std::atomic<bool> _ready{false}, _ok{false}, _stop{false};
  std::atomic<Window> _icon{0};
  std::atomic<int> _docks{0};
};

}  // namespace nimbrel::test

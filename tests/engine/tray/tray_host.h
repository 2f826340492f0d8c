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

  TestTrayHost(int x, int y) : x_(x), y_(y) {
    thread_ = std::thread([this] { run(); });
    while (!ready_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TestTrayHost() {
    stop_.store(true);
    thread_.join();
  }

  bool ok() const { return ok_.load(); }
  // The embedded icon window, 0 while none is docked.
  Window icon() const { return icon_.load(); }
  int dockRequests() const { return docks_.load(); }
  // Root coordinates of the middle of the icon.
  int iconX() const { return x_ + kIconOffset + kIconSize / 2; }
  int iconY() const { return y_ + kIconOffset + kIconSize / 2; }

 private:
  void run() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      ready_.store(true);
      return;
    }
    const Window root = DefaultRootWindow(d);
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(d, 0);
    attrs.event_mask = SubstructureNotifyMask;
    const Window host = XCreateWindow(d, root, x_, y_, 120, 40, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XMapRaised(d, host);
    XSetSelectionOwner(d, selection, host, CurrentTime);
    ok_.store(XGetSelectionOwner(d, selection) == host);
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
    ready_.store(true);

    while (!stop_.load()) {
      while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0) {
          const Window icon = static_cast<Window>(ev.xclient.data.l[2]);
          ++docks_;
          XAddToSaveSet(d, icon);
          XReparentWindow(d, icon, host, kIconOffset, kIconOffset);
          XResizeWindow(d, icon, kIconSize, kIconSize);
          XMapWindow(d, icon);
          XSync(d, False);
          icon_.store(icon);
        } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == icon_.load()) {
          icon_.store(0);
        }
      }
      pollfd pfd{ConnectionNumber(d), POLLIN, 0};
      poll(&pfd, 1, 10);
    }
    // Closing the connection gives up the selection and hands the icon back to the root.
    XCloseDisplay(d);
  }

  int x_, y_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, ok_{false}, stop_{false};
  std::atomic<Window> icon_{0};
  std::atomic<int> docks_{0};
};

}  // namespace nimbrel::test

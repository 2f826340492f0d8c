// The capsule on a private Xvfb, driven through the library's exports and XTest.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "engine/x11_display.h"
#include "odrix_engine.h"
#include "overlay_service.h"
#include "support/private_xserver.h"
#include "x11/popup_menu.h"

namespace {

using namespace nimbrel::test;
namespace fs = std::filesystem;

constexpr int kScreenW = 1280, kScreenH = 800;
constexpr int kW = 178, kH = 38;
constexpr int kCornerX = kScreenW - kW - 24, kCornerY = kScreenH - kH - 24;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  bool overrideRedirect = false;
};

class OverlayX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateXServer::ensure());
    _config = fs::temp_directory_path() /
              ("nimbrel-overlay-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_config);
    fs::create_directories(_config);
    setenv("XDG_CONFIG_HOME", _config.c_str(), 1);
    _dpy = XOpenDisplay(nullptr);
    ASSERT_NE(_dpy, nullptr);
    odrix_overlay_set_click_through(0);
    odrix_overlay_update(0, 0, 0);
    while (odrix_tray_take_command() != 0 || odrix_overlay_take_command() != 0) {
    }
  }
  void TearDown() override {
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
    for (Window w : _own) XDestroyWindow(_dpy, w);
    if (_dpy) XCloseDisplay(_dpy);
    fs::remove_all(_config);
  }

  fs::path positionFile() const { return _config / "Nimbrel" / "overlay_position"; }

  void enable() {
    ASSERT_EQ(odrix_overlay_set_enabled(1), 1);
    ASSERT_EQ(odrix_overlay_is_enabled(), 1);
    ASSERT_TRUE(waitFor([&] { return capsule() != 0 && geometry().viewable; }));
  }

  // The capsule: the root's child whose class is "NimbrelOverlayWindow".
  Window capsule() {
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(_dpy, DefaultRootWindow(_dpy), &rootRet, &parent, &children, &n);
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      XClassHint cls{};
      if (XGetClassHint(_dpy, children[i], &cls)) {
        if (std::string(cls.res_class) == "NimbrelOverlayWindow") found = children[i];
        XFree(cls.res_name);
        XFree(cls.res_class);
      }
    }
    if (children) XFree(children);
    return found;
  }

  Geometry geometry() {
    Geometry g;
    XWindowAttributes a;
    const Window w = capsule();
    if (w && XGetWindowAttributes(_dpy, w, &a)) {
      g = {a.x, a.y, a.width, a.height, a.map_state == IsViewable, a.override_redirect != 0};
    }
    return g;
  }

  // The topmost viewable child of the root.
  Window topmost() {
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(_dpy, DefaultRootWindow(_dpy), &rootRet, &parent, &children, &n);
    Window top = 0;
    for (unsigned i = n; i-- > 0 && !top;) {
      XWindowAttributes a;
      if (XGetWindowAttributes(_dpy, children[i], &a) && a.map_state == IsViewable)
        top = children[i];
    }
    if (children) XFree(children);
    return top;
  }

  // The capsule's periodic round, asked for now and waited for; false when none ran.
  static bool tickNow() {
    const uint64_t before = odrix::overlayTicksDone();
    odrix::overlayTickNowForTesting();
    return waitFor([&] { return odrix::overlayTicksDone() > before; });
  }

  Window makeWindow(int x, int y, int w, int h, long events = 0) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;  // no window manager here: place it exactly
    attrs.event_mask = events;
    const Window win =
        XCreateWindow(_dpy, DefaultRootWindow(_dpy), x, y, w, h, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWEventMask, &attrs);
    XMapRaised(_dpy, win);
    XSync(_dpy, False);
    _own.push_back(win);
    return win;
  }

  uint32_t pixel(int x, int y) {
    XImage* img = XGetImage(_dpy, capsule(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    const uint32_t p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }

  unsigned long opacity() {
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long v = 0;
    if (XGetWindowProperty(_dpy, capsule(), XInternAtom(_dpy, "_NET_WM_WINDOW_OPACITY", False), 0,
                           1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1)
      v = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL;  // Xlib widens to long
    if (data) XFree(data);
    return v;
  }

  int inputRectangles() {
    int count = 0, ordering = 0;
    XRectangle* r = XShapeGetRectangles(_dpy, capsule(), ShapeInput, &count, &ordering);
    if (r) XFree(r);
    return count;
  }

  void drag(int fromX, int fromY, int dx, int dy) {
    fakeMove(_dpy, fromX, fromY);
    fakeButton(_dpy, 1, true);
    for (int step = 1; step <= 4; ++step)
      fakeMove(_dpy, fromX + dx * step / 4, fromY + dy * step / 4);
    fakeButton(_dpy, 1, false);
  }

  Display* _dpy = nullptr;
  fs::path _config;
  std::vector<Window> _own;
};

TEST_F(OverlayX11Test, ShownAsATopmostWindowAtTheDefaultCorner) {
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);  // off while off
  enable();
  const Geometry g = geometry();
  EXPECT_TRUE(g.overrideRedirect);
  EXPECT_EQ(g.x, kCornerX);
  EXPECT_EQ(g.y, kCornerY);
  EXPECT_EQ(g.width, kW);
  EXPECT_EQ(g.height, kH);
  EXPECT_EQ(topmost(), capsule());
  EXPECT_EQ(odrix_overlay_set_enabled(2), 1);  // already running; 2 counts as true

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(_dpy, capsule(), &name));
  EXPECT_STREQ(name, "Nimbrel悬浮窗");
  XFree(name);
  XWMHints* hints = XGetWMHints(_dpy, capsule());
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);
  EXPECT_EQ(opacity(), 204UL * 0x01010101UL);

  // Another window opened over it: the capsule comes back on top.
  const Window cover = makeWindow(kCornerX - 50, kCornerY - 10, 300, 100);
  ASSERT_TRUE(tickNow());  // its round raises it
  EXPECT_TRUE(waitFor([&] { return topmost() == capsule(); }));
  EXPECT_NE(cover, capsule());

  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_EQ(capsule(), 0u);
  // The position was saved when the capsule closed.
  std::ifstream saved(positionFile());
  std::string text((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_EQ(text, std::to_string(kCornerX) + " " + std::to_string(kCornerY) + "\n");
}

TEST_F(OverlayX11Test, AClickOpensTheMainWindowWithoutTakingTheFocus) {
  const Window focused = makeWindow(50, 50, 200, 200);
  XSetInputFocus(_dpy, focused, RevertToParent, CurrentTime);
  XSync(_dpy, False);
  enable();
  // Moved 4 pixels on both axes between press and release: still a click.
  fakeMove(_dpy, kCornerX + 20, kCornerY + 10);
  fakeButton(_dpy, 1, true);
  fakeMove(_dpy, kCornerX + 24, kCornerY + 14);
  fakeButton(_dpy, 1, false);
  EXPECT_TRUE(waitFor([] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(_dpy, &focus, &revert);
  EXPECT_EQ(focus, focused);
  EXPECT_EQ(odrix_tray_take_command(), 0);
}

TEST_F(OverlayX11Test, DragMovesSnapsAndSavesThePosition) {
  enable();
  // Five pixels on one axis is a drag, not a click.
  drag(kCornerX + 20, kCornerY + 10, -5, 0);
  EXPECT_TRUE(waitFor([&] { return geometry().x == kCornerX - 5; }));
  ASSERT_TRUE(tickNow());  // the release has been handled
  EXPECT_EQ(odrix_tray_take_command(), 0);

  // Dropped 20 pixels from the left edge and 300 from the top: snaps to 8 from the left.
  const Geometry g = geometry();
  drag(g.x + 20, g.y + 10, 20 - g.x, 300 - g.y);
  EXPECT_TRUE(waitFor([&] { return geometry().x == 8 && geometry().y == 300; }));
  EXPECT_TRUE(waitFor([&] {
    std::ifstream saved(positionFile());
    std::string text((std::istreambuf_iterator<char>(saved)), {});
    return text == "8 300\n";
  }));

  // The next start opens where it was left.
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  enable();
  EXPECT_EQ(geometry().x, 8);
  EXPECT_EQ(geometry().y, 300);
}

TEST_F(OverlayX11Test, SavedPositionOffEveryMonitorFallsBackToTheCorner) {
  struct Case {
    const char* text;
    int x, y;
  } cases[] = {
      {"400 250\n", 400, 250},
      {"-3000 250\n", kCornerX, kCornerY},  // a monitor that is no longer there
      {"5000 5000\n", kCornerX, kCornerY},
      {"garbage", kCornerX, kCornerY},
  };
  for (const Case& c : cases) {
    fs::create_directories(positionFile().parent_path());
    std::ofstream(positionFile()) << c.text;
    enable();
    EXPECT_EQ(geometry().x, c.x) << c.text;
    EXPECT_EQ(geometry().y, c.y) << c.text;
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  }
}

TEST_F(OverlayX11Test, MenuCommands) {
  const std::vector<odrix::x11::MenuItem> items = {{2001, u"打开主界面", false, false},
                                                   {0, u"", false, true},
                                                   {2002, u"隐藏悬浮窗", false, false}};
  enable();
  struct Case {
    size_t row;
    int tray, overlay;
  } cases[] = {{2, 0, ODRIX_OVERLAY_HIDE}, {0, ODRIX_TRAY_SHOW_MAIN_WINDOW, 0}};
  for (const Case& c : cases) {
    const int x = kCornerX + 30, y = kCornerY + 15;
    fakeClick(_dpy, x, y, 3);
    ASSERT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_dpy); }));
    const auto layout = odrix::x11::popupMenuLayout(_dpy, DefaultScreen(_dpy), x, y, items);
    const auto& row = layout.rows[c.row];
    fakeClick(_dpy, row.x + row.width / 2, row.y + row.height / 2);
    ASSERT_TRUE(waitFor([&] { return !pointerGrabbedElsewhere(_dpy); }));
    // The choice is queued just after the menu lets the pointer go.
    int32_t tray = 0, overlay = 0;
    EXPECT_TRUE(waitFor([&] {
      if (tray == 0) tray = odrix_tray_take_command();
      if (overlay == 0) overlay = odrix_overlay_take_command();
      return tray != 0 || overlay != 0;
    })) << c.row;
    EXPECT_EQ(tray, c.tray) << c.row;
    EXPECT_EQ(overlay, c.overlay) << c.row;
    EXPECT_EQ(odrix_tray_take_command(), 0);
    EXPECT_EQ(odrix_overlay_take_command(), 0);
  }
  // The menu does not close the capsule; hiding is the application's answer to the command.
  EXPECT_EQ(odrix_overlay_is_enabled(), 1);
}

TEST_F(OverlayX11Test, DisableClosesAnOpenMenu) {
  enable();
  fakeClick(_dpy, kCornerX + 30, kCornerY + 15, 3);
  ASSERT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_dpy); }));
  // New values while the menu is open still reach the capsule.
  odrix_overlay_update(50000, 100000, 1);
  EXPECT_TRUE(waitFor([&] { return pixel(4, kH / 2) == 0x26282E; }));
  EXPECT_TRUE(pointerGrabbedElsewhere(_dpy));

  // The thread has ended when disable returns: menu and capsule are gone.
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_FALSE(pointerGrabbedElsewhere(_dpy)) << "the menu outlived the disable";
  EXPECT_EQ(capsule(), 0u);
  EXPECT_EQ(odrix_tray_take_command(), 0);
  EXPECT_EQ(odrix_overlay_take_command(), 0);
  enable();
}

TEST_F(OverlayX11Test, ClickThroughLetsTheMouseReachTheWindowBelow) {
  enable();
  const Window below = makeWindow(kCornerX - 20, kCornerY - 20, kW + 40, kH + 40, ButtonPressMask);
  XRaiseWindow(_dpy, capsule());
  XSync(_dpy, False);
  ASSERT_TRUE(waitFor([&] { return topmost() == capsule(); }));
  auto pressesBelow = [&] {
    XSync(_dpy, False);
    int n = 0;
    XEvent ev;
    while (XCheckWindowEvent(_dpy, below, ButtonPressMask, &ev)) ++n;
    return n;
  };
  EXPECT_GT(inputRectangles(), 0);

  odrix_overlay_set_click_through(1);
  ASSERT_TRUE(waitFor([&] { return inputRectangles() == 0; }));
  fakeClick(_dpy, kCornerX + 30, kCornerY + 15);
  EXPECT_TRUE(waitFor([&] { return pressesBelow() == 1; }));
  fakeClick(_dpy, kCornerX + 30, kCornerY + 15, 3);  // no menu either: it goes below
  EXPECT_TRUE(waitFor([&] { return pressesBelow() == 1; }));
  EXPECT_FALSE(pointerGrabbedElsewhere(_dpy));
  EXPECT_EQ(odrix_tray_take_command(), 0);
  // Nor does it brighten under the pointer when its round comes.
  ASSERT_TRUE(tickNow());
  EXPECT_EQ(opacity(), 204UL * 0x01010101UL);

  odrix_overlay_set_click_through(0);
  ASSERT_TRUE(waitFor([&] { return inputRectangles() > 0; }));
  ASSERT_TRUE(tickNow());
  EXPECT_TRUE(waitFor([&] { return opacity() == 242UL * 0x01010101UL; }));
  fakeClick(_dpy, kCornerX + 30, kCornerY + 15);
  EXPECT_TRUE(waitFor([] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
  EXPECT_EQ(pressesBelow(), 0);

  // Set while the capsule is off, it applies when the capsule is made again.
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  odrix_overlay_set_click_through(1);
  enable();
  EXPECT_TRUE(waitFor([&] { return inputRectangles() == 0; }));
}

TEST_F(OverlayX11Test, UpdatePaintsThemeAndBar) {
  // Values given while the capsule is off show as soon as it starts.
  odrix_overlay_update(12345, 100000, 1);
  enable();
  const int trackLeft = kW - 58, trackTop = (kH - 5) / 2;
  EXPECT_TRUE(waitFor([&] { return pixel(4, kH / 2) == 0x26282E; }));
  EXPECT_EQ(pixel(trackLeft + 2, trackTop + 2), 0xFF7A45u);   // 12 % of the goal: orange
  EXPECT_EQ(pixel(trackLeft + 40, trackTop + 2), 0x404248u);  // the dark track

  odrix_overlay_update(150000, 100000, 0);
  EXPECT_TRUE(waitFor([&] { return pixel(4, kH / 2) == 0xFAFAF8; }));
  EXPECT_EQ(pixel(trackLeft + 43, trackTop + 2), 0x34A853u);  // beyond the goal: full, green

  // Only the goal changes: the bar waits for the next refresh.
  odrix_overlay_update(150000, 0, 0);
  ASSERT_TRUE(tickNow());  // a pass of the capsule's loop: a refresh would have been made
  EXPECT_EQ(pixel(trackLeft + 43, trackTop + 2), 0x34A853u);
  odrix_overlay_update(150001, 0, 0);
  EXPECT_TRUE(waitFor([&] { return pixel(trackLeft + 43, trackTop + 2) == 0xE4E4E0; }));

  // Values far outside any real range neither crash nor stop the capsule.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {1e308, -1e308, nan, std::numeric_limits<double>::infinity()})
    odrix_overlay_update(v, v, -7);
  ASSERT_TRUE(tickNow());
  EXPECT_EQ(odrix_overlay_is_enabled(), 1);
  EXPECT_TRUE(waitFor([&] { return pixel(4, kH / 2) == 0x26282E; }));
}

TEST_F(OverlayX11Test, HidesWhileAFullScreenWindowHasTheFocus) {
  enable();
  // The desktop covers the screen too, but a click on it hides nothing.
  const Window desktop = makeWindow(0, 0, kScreenW, kScreenH);
  const Atom desktopType = XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  XChangeProperty(_dpy, desktop, XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&desktopType), 1);
  XSetInputFocus(_dpy, desktop, RevertToPointerRoot, CurrentTime);
  XSync(_dpy, False);
  ASSERT_TRUE(tickNow());  // the round that looks for a full-screen window
  EXPECT_TRUE(geometry().viewable);
  XUnmapWindow(_dpy, desktop);

  const Window full = makeWindow(0, 0, kScreenW, kScreenH);
  XSetInputFocus(_dpy, full, RevertToPointerRoot, CurrentTime);
  XSync(_dpy, False);
  ASSERT_TRUE(tickNow());
  EXPECT_TRUE(waitFor([&] { return !geometry().viewable; }));
  EXPECT_EQ(odrix_overlay_is_enabled(), 1);  // hidden, still running

  // Disabled and enabled again while the window is in front: shown at once, hidden again.
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  enable();
  ASSERT_TRUE(tickNow());
  EXPECT_TRUE(waitFor([&] { return !geometry().viewable; }));

  XUnmapWindow(_dpy, full);
  XSetInputFocus(_dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(_dpy, False);
  ASSERT_TRUE(tickNow());
  EXPECT_TRUE(waitFor([&] { return geometry().viewable; }));
}

TEST_F(OverlayX11Test, RepeatedStartsAndStops) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(odrix_overlay_set_enabled(-1), 1);
    EXPECT_EQ(odrix_overlay_is_enabled(), 1);
    odrix_overlay_update(i * 1000.0, 5000, i % 2);
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
    EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  }
  EXPECT_EQ(capsule(), 0u);
}

}  // namespace

namespace {

// A server that goes away ends the capsule's thread, not the process; the next enable
// starts a new capsule on the display it finds.
TEST_F(OverlayX11Test, ALostServerEndsOnlyTheCapsule) {
  pid_t pid = 0;
  const std::string other = startXvfb(pid);
  ASSERT_FALSE(other.empty());
  const int32_t started = onDisplay(other, [] { return odrix_overlay_set_enabled(1); });
  ASSERT_EQ(started, 1);
  stopXvfb(pid);
  EXPECT_TRUE(waitFor([] { return odrix_overlay_is_enabled() == 0; }));
  enable();
  EXPECT_NE(capsule(), 0u);
}

}  // namespace

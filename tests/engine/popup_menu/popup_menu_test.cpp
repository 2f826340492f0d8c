#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <vector>

#include "support/private_xserver.h"
#include "x11/popup_menu.h"

namespace {

using odrix::x11::MenuItem;
using odrix::x11::MenuLayout;
using odrix::x11::MenuRect;
using namespace nimbrel::test;

const std::vector<MenuItem> kItems = {
    {1001, u"显示主界面", false, false},
    {1003, u"桌面悬浮窗", true, false},
    {0, u"", false, true},
    {1002, u"退出", false, false},
};

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateXServer::ensure());
    _dpy = XOpenDisplay(nullptr);
    ASSERT_NE(_dpy, nullptr);
  }
  void TearDown() override {
    if (_dpy) XCloseDisplay(_dpy);
  }

  // Runs the menu on a thread with its own connection, as the tray and overlay threads do.
  std::future<int> open(int x, int y, int timeoutMs = 5000,
                        const std::vector<MenuItem>& items = kItems) {
    return std::async(std::launch::async, [=] {
      Display* own = XOpenDisplay(nullptr);
      const int id = odrix::x11::runPopupMenu(own, DefaultScreen(own), x, y, items, timeoutMs);
      XCloseDisplay(own);
      return id;
    });
  }

  MenuLayout layout(int x, int y) {
    return odrix::x11::popupMenuLayout(_dpy, DefaultScreen(_dpy), x, y, kItems);
  }

  // True once the topmost mapped child of the root has the menu's geometry and the menu
  // holds the pointer.
  bool menuShown(const MenuRect& r) { return menuMapped(r) && pointerGrabbedElsewhere(_dpy); }
  bool menuMapped(const MenuRect& r) {
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(_dpy, DefaultRootWindow(_dpy), &rootRet, &parent, &children, &n);
    bool found = false;
    for (unsigned i = n; i-- > 0;) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(_dpy, children[i], &a) || a.map_state != IsViewable) continue;
      found = a.override_redirect && a.x == r.x && a.y == r.y && a.width == r.width &&
              a.height == r.height;
      break;
    }
    if (children) XFree(children);
    return found;
  }

  void clickRow(const MenuLayout& l, size_t row) {
    const MenuRect& r = l.rows[row];
    fakeClick(_dpy, r.x + r.width / 2, r.y + r.height / 2);
  }

  Display* _dpy = nullptr;
};

TEST_F(PopupMenuTest, ClickOnARowChoosesItsId) {
  for (size_t row : {0u, 1u, 3u}) {
    const MenuLayout l = layout(200, 150);
    auto chosen = open(200, 150);
    ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
    clickRow(l, row);
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(chosen.get(), kItems[row].id) << "row " << row;
    EXPECT_FALSE(menuMapped(l.menu));
  }
}

TEST_F(PopupMenuTest, SeparatorChoosesNothingAndEscapeDismisses) {
  const MenuLayout l = layout(300, 300);
  auto chosen = open(300, 300);
  ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
  clickRow(l, 2);
  EXPECT_EQ(chosen.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  fakeKey(_dpy, XK_Escape);
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 0);
}

TEST_F(PopupMenuTest, KeyboardChoosesTheHighlightedRow) {
  const MenuLayout l = layout(400, 200);
  auto chosen = open(400, 200);
  ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
  ASSERT_TRUE(waitFor([&] { return keyboardGrabbedElsewhere(_dpy); }));
  // Down, Down, Down skips the separator and lands on the last row; Up goes back to 1003.
  fakeMove(_dpy, 10, 10);
  fakeKey(_dpy, XK_Down);
  fakeKey(_dpy, XK_Down);
  fakeKey(_dpy, XK_Down);
  fakeKey(_dpy, XK_Up);
  fakeKey(_dpy, XK_Return);
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 1003);
}

TEST_F(PopupMenuTest, ClickOutsideAndTimeoutDismiss) {
  const MenuLayout l = layout(500, 400);
  auto chosen = open(500, 400);
  ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
  fakeClick(_dpy, l.menu.x - 20, l.menu.y - 20);
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 0);

  auto timedOut = open(500, 400, 200);
  ASSERT_EQ(timedOut.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(timedOut.get(), 0);
  EXPECT_FALSE(menuMapped(l.menu));
}

TEST_F(PopupMenuTest, TheOwnersQuitRequestDismisses) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  std::atomic<bool> quit{false};
  std::atomic<int> wakes{0};
  const odrix::x11::MenuWake wake{fds[0], [&] {
                                    char buf[16];
                                    while (read(fds[0], buf, sizeof buf) > 0) {
                                    }
                                    ++wakes;
                                    return quit.load();
                                  }};
  const MenuLayout l = layout(250, 250);
  auto chosen = std::async(std::launch::async, [&] {
    Display* own = XOpenDisplay(nullptr);
    const int id = odrix::x11::runPopupMenu(own, DefaultScreen(own), 250, 250, kItems, 0, &wake);
    XCloseDisplay(own);
    return id;
  });
  ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
  const int before = wakes.load();

  // A wake-up that asks for nothing else (a new tooltip, say) leaves the menu open.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(waitFor([&] { return wakes.load() > before; }));
  EXPECT_EQ(chosen.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_TRUE(menuShown(l.menu));

  quit = true;
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 0);
  EXPECT_FALSE(menuMapped(l.menu));
  EXPECT_FALSE(pointerGrabbedElsewhere(_dpy));

  // Asked to quit before it opens: no menu at all.
  const int id = odrix::x11::runPopupMenu(_dpy, DefaultScreen(_dpy), 250, 250, kItems, 0, &wake);
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(menuMapped(l.menu));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PopupMenuTest, ReleaseOfTheOpeningClickChoosesNothing) {
  // The pointer rests on the first row when the menu opens under it; its button release
  // alone must not choose that row.
  const MenuLayout l = layout(600, 300);
  fakeMove(_dpy, l.rows[0].x + 10, l.rows[0].y + 10);
  fakeButton(_dpy, 3, true);
  auto chosen = open(600, 300, 5000);
  ASSERT_TRUE(waitFor([&] { return menuShown(l.menu); }));
  fakeButton(_dpy, 3, false);
  EXPECT_EQ(chosen.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  clickRow(l, 3);
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 1002);
}

TEST_F(PopupMenuTest, LayoutStaysOnTheScreen) {
  const int w = DisplayWidth(_dpy, 0), h = DisplayHeight(_dpy, 0);
  struct Case {
    int x, y;
  };
  for (Case c :
       {Case{0, 0}, Case{w - 1, h - 1}, Case{w - 5, 10}, Case{10, h - 5}, Case{-100000, 100000}}) {
    const MenuLayout l = layout(c.x, c.y);
    EXPECT_GE(l.menu.x, 0);
    EXPECT_GE(l.menu.y, 0);
    EXPECT_LE(l.menu.x + l.menu.width, w);
    EXPECT_LE(l.menu.y + l.menu.height, h);
    ASSERT_EQ(l.rows.size(), kItems.size());
    EXPECT_EQ(l.rows.back().y + l.rows.back().height + 4, l.menu.y + l.menu.height);
  }
  // Near the bottom-right corner the menu opens up and to the left of the point.
  const MenuLayout corner = layout(w - 1, h - 1);
  EXPECT_EQ(corner.menu.x + corner.menu.width, w - 1);
  EXPECT_EQ(corner.menu.y + corner.menu.height, h - 1);
}

TEST_F(PopupMenuTest, NoItemsReturnsAtOnce) {
  auto chosen = open(100, 100, 0, {});
  ASSERT_EQ(chosen.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(chosen.get(), 0);
}

}  // namespace

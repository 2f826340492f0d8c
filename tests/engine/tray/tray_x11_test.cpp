// The tray icon on X11, on a private X server with the tests' own tray host.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/x11_display.h"
#include "odrix_engine.h"
#include "support/private_xserver.h"
#include "tray_host.h"
#include "x11/popup_menu.h"

namespace {

using namespace nimbrel::test;

std::vector<int32_t> drainCommands() {
  std::vector<int32_t> out;
  for (int32_t c; (c = odrix_tray_take_command()) != 0;) out.push_back(c);
  return out;
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrivateXServer::ensure());
    _d = XOpenDisplay(nullptr);
    ASSERT_NE(_d, nullptr);
    drainCommands();
  }
  void TearDown() override {
    odrix_tray_disable();
    _host.reset();
    drainCommands();
    XCloseDisplay(_d);
  }

  void startHost(int x = 300, int y = 200) {
    _host = std::make_unique<TestTrayHost>(x, y);
    ASSERT_TRUE(_host->ok());
  }
  Window dockedIcon() {
    EXPECT_TRUE(waitFor([&] { return _host->icon() != 0; })) << "the icon was never docked";
    return _host->icon();
  }

  std::string property(Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(_d, w, XInternAtom(_d, name, False), 0, 4096, False, AnyPropertyType,
                           &type, &format, &n, &after, &data) == Success &&
        data != nullptr && format == 8)
      out.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    return out;
  }
  bool nameIs(Window w, const std::string& text) {
    return waitFor([&] { return property(w, "_NET_WM_NAME") == text; });
  }

  // The mapped top-level window whose WM_CLASS class is `cls`, or 0.
  Window topLevel(const char* cls) {
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(_d, DefaultRootWindow(_d), &rootRet, &parent, &children, &n);
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
      XWindowAttributes a{};
      XClassHint hint{};
      if (!XGetWindowAttributes(_d, children[i], &a) || a.map_state != IsViewable) continue;
      if (XGetClassHint(_d, children[i], &hint)) {
        if (hint.res_class && std::string(hint.res_class) == cls) found = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // Where the tray menu opened at the icon draws its rows (the check mark takes no room).
  odrix::x11::MenuLayout menuLayout() {
    const std::vector<odrix::x11::MenuItem> items = {
        {1001, u"显示主界面", false, false},
        {1003, u"桌面悬浮窗", false, false},
        {0, u"", false, true},
        {1002, u"退出", false, false},
    };
    return odrix::x11::popupMenuLayout(_d, 0, _host->iconX(), _host->iconY(), items);
  }

  Display* _d = nullptr;
  std::unique_ptr<TestTrayHost> _host;
};

}  // namespace

TEST_F(TrayTest, CannotStartWithoutATrayHost) {
  EXPECT_EQ(odrix_tray_enable("Nimbrel"), 0);
  EXPECT_EQ(odrix_tray_is_enabled(), 0);
  odrix_tray_set_tooltip("only stored");
  odrix_tray_disable();
  odrix_tray_disable();
  EXPECT_EQ(odrix_tray_take_command(), 0);
}

TEST_F(TrayTest, DocksWithTheTooltipAndLeavesOnDisable) {
  startHost();
  EXPECT_EQ(odrix_tray_enable("今日 1.20 km"), 1);
  EXPECT_EQ(odrix_tray_is_enabled(), 1);
  const Window icon = dockedIcon();
  ASSERT_NE(icon, 0u);
  EXPECT_TRUE(nameIs(icon, "今日 1.20 km"));

  // Enabling again only changes the tooltip.
  EXPECT_EQ(odrix_tray_enable("第二次"), 1);
  EXPECT_TRUE(nameIs(icon, "第二次"));
  EXPECT_EQ(_host->dockRequests(), 1);

  odrix_tray_set_tooltip("");
  EXPECT_TRUE(nameIs(icon, "Nimbrel"));
  odrix_tray_set_tooltip(nullptr);
  EXPECT_TRUE(nameIs(icon, "Nimbrel"));

  // 126 letters and an emoji: the pair would straddle unit 127, so it goes whole.
  std::string longText(126, 'a');
  longText += "\U0001F600";
  longText += std::string(73, 'b');
  odrix_tray_set_tooltip(longText.c_str());
  EXPECT_TRUE(nameIs(icon, std::string(126, 'a')));

  odrix_tray_disable();
  EXPECT_EQ(odrix_tray_is_enabled(), 0);
  EXPECT_TRUE(waitFor([&] { return _host->icon() == 0; })) << "the icon window stays";
}

TEST_F(TrayTest, EnableStoresItsOwnTooltipFirst) {
  startHost();
  odrix_tray_set_tooltip("stored while off");
  ASSERT_EQ(odrix_tray_enable(""), 1);
  EXPECT_TRUE(nameIs(dockedIcon(), "Nimbrel"));
}

TEST_F(TrayTest, ClicksQueueShowMainWindow) {
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
  fakeClick(_d, _host->iconX(), _host->iconY());
  ASSERT_TRUE(waitFor([&] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
  EXPECT_EQ(odrix_tray_take_command(), 0);

  // A double click: one command per release and one for the double click itself. The
  // two clicks must reach the server within the double-click time, which a loaded
  // machine may miss now and then: two clean single clicks are tried again.
  std::vector<int32_t> got;
  for (int attempt = 0; attempt < 3 && got.size() != 3; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // apart from the last press
    got.clear();
    fakeClick(_d, _host->iconX(), _host->iconY());
    fakeClick(_d, _host->iconX(), _host->iconY());
    waitFor(
        [&] {
          for (auto c : drainCommands()) got.push_back(c);
          return got.size() >= 3;
        },
        3000);
    if (got != std::vector<int32_t>{1, 1}) break;
  }
  EXPECT_EQ(got, (std::vector<int32_t>{1, 1, 1}));

  // Other buttons and presses released elsewhere give nothing.
  fakeMove(_d, _host->iconX(), _host->iconY());
  fakeButton(_d, 2, true);
  fakeButton(_d, 2, false);
  fakeButton(_d, 1, true);
  fakeMove(_d, 5, 5);
  fakeButton(_d, 1, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(odrix_tray_take_command(), 0);
}

TEST_F(TrayTest, MenuItemsQueueTheirCommands) {
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
  const auto layout = menuLayout();
  struct Case {
    size_t row;
    int32_t command;
  } cases[] = {
      {0, ODRIX_TRAY_SHOW_MAIN_WINDOW}, {1, ODRIX_TRAY_TOGGLE_OVERLAY}, {3, ODRIX_TRAY_QUIT}};
  for (const auto& c : cases) {
    fakeClick(_d, _host->iconX(), _host->iconY(), 3);
    ASSERT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_d); }))
        << "no menu for row " << c.row;
    const auto& r = layout.rows[c.row];
    fakeClick(_d, r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_TRUE(waitFor([&] { return !pointerGrabbedElsewhere(_d); }));
    EXPECT_TRUE(waitFor([&] { return odrix_tray_take_command() == c.command; })) << c.row;
    EXPECT_EQ(odrix_tray_take_command(), 0);
  }

  // Dismissed by a click outside: nothing queued, the icon still answers.
  fakeClick(_d, _host->iconX(), _host->iconY(), 3);
  ASSERT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_d); }));
  fakeClick(_d, 1000, 700);
  ASSERT_TRUE(waitFor([&] { return !pointerGrabbedElsewhere(_d); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(odrix_tray_take_command(), 0);
  fakeClick(_d, _host->iconX(), _host->iconY());
  EXPECT_TRUE(waitFor([&] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
}

TEST_F(TrayTest, CheckMarkFollowsWhetherTheCapsuleRunsWhenTheMenuOpens) {
  // The capsule keeps its position in the config home: a temporary one.
  const std::string config = "/tmp/nimbrel-tray-" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
  const auto layout = menuLayout();
  const auto& row = layout.rows[1];
  // Dark pixels in a part of the row: left of the text is the check mark's room.
  auto ink = [&](int left, int width) {
    XImage* img = XGetImage(_d, DefaultRootWindow(_d), row.x + left, row.y + 6, width,
                            row.height - 12, AllPlanes, ZPixmap);
    if (!img) return 0;
    int n = 0;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) n += (XGetPixel(img, x, y) & 0xFFFFFF) < 0x808080;
    XDestroyImage(img);
    return n;
  };
  auto menuShowsMark = [&] {
    fakeClick(_d, _host->iconX(), _host->iconY(), 3);
    EXPECT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_d); }));
    // The menu is painted in one go: once its text shows, so does a mark.
    EXPECT_TRUE(waitFor([&] { return ink(32, 40) > 3; }));
    const bool shown = ink(6, 20) > 3;
    fakeKey(_d, XK_Escape);
    EXPECT_TRUE(waitFor([&] { return !pointerGrabbedElsewhere(_d); }));
    return shown;
  };

  EXPECT_FALSE(menuShowsMark()) << "checked while the capsule is off";
  ASSERT_EQ(odrix_overlay_set_enabled(1), 1);
  EXPECT_TRUE(menuShowsMark()) << "unchecked while the capsule runs";
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  EXPECT_FALSE(menuShowsMark()) << "the mark stays after the capsule closed";
  EXPECT_EQ(odrix_tray_take_command(), 0);
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);
}

TEST_F(TrayTest, DisableClosesAnOpenMenu) {
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
  fakeClick(_d, _host->iconX(), _host->iconY(), 3);
  ASSERT_TRUE(waitFor([&] { return pointerGrabbedElsewhere(_d); }));
  // A tooltip change while the menu is open keeps it open.
  odrix_tray_set_tooltip("新的提示");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(pointerGrabbedElsewhere(_d));

  // The thread has ended when disable returns: menu and icon are gone.
  odrix_tray_disable();
  EXPECT_EQ(odrix_tray_is_enabled(), 0);
  EXPECT_FALSE(pointerGrabbedElsewhere(_d)) << "the menu outlived the disable";
  EXPECT_TRUE(waitFor([&] { return _host->icon() == 0; }));
  EXPECT_EQ(odrix_tray_take_command(), 0);

  // And the tray starts again at once.
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
}

TEST_F(TrayTest, HoverShowsTheTooltip) {
  startHost();
  ASSERT_EQ(odrix_tray_enable("距离 3.5 km"), 1);
  dockedIcon();
  fakeMove(_d, 5, 5);
  fakeMove(_d, _host->iconX(), _host->iconY());
  Window tip = 0;
  ASSERT_TRUE(waitFor([&] { return (tip = topLevel("NimbrelTrayTooltip")) != 0; }));
  EXPECT_EQ(property(tip, "_NET_WM_NAME"), "距离 3.5 km");
  fakeMove(_d, 5, 5);
  EXPECT_TRUE(waitFor([&] { return topLevel("NimbrelTrayTooltip") == 0; }));
}

TEST_F(TrayTest, ComesBackWhenTheTrayHostRestarts) {
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  const Window icon = dockedIcon();
  _host.reset();  // the host goes away: the icon must not be left on the desktop
  EXPECT_TRUE(waitFor([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(_d, icon, &a) && a.map_state == IsUnmapped;
  }));
  EXPECT_EQ(odrix_tray_is_enabled(), 1);
  startHost(500, 300);
  EXPECT_EQ(dockedIcon(), icon);
  fakeClick(_d, _host->iconX(), _host->iconY());
  EXPECT_TRUE(waitFor([&] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
}

TEST_F(TrayTest, StartsAndStopsRepeatedly) {
  startHost();
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1) << i;
    dockedIcon();
    odrix_tray_disable();
    EXPECT_EQ(odrix_tray_is_enabled(), 0);
    EXPECT_TRUE(waitFor([&] { return _host->icon() == 0; }));
  }
}

namespace {

// A server that goes away ends the tray's thread, not the process; the next enable
// docks again on the display it finds.
TEST_F(TrayTest, ALostServerEndsOnlyTheTray) {
  pid_t pid = 0;
  const std::string other = startXvfb(pid);
  ASSERT_FALSE(other.empty());
  const int32_t started = onDisplay(other, [] {
    TestTrayHost host(300, 200);  // on the other server, gone before it
    EXPECT_TRUE(host.ok());
    const int32_t answer = odrix_tray_enable("Nimbrel");
    EXPECT_TRUE(waitFor([&] { return host.icon() != 0; }));
    return answer;
  });
  ASSERT_EQ(started, 1);
  EXPECT_EQ(odrix_tray_is_enabled(), 1);  // waits for a new host
  // Tooltip changes keep the tray thread writing while the server goes: a write to the
  // closed connection must end neither the thread's process nor the test.
  std::atomic<bool> changing{true};
  std::thread tooltips([&] {
    for (int i = 0; changing; ++i) {
      odrix_tray_set_tooltip(i % 2 ? "Nimbrel 1" : "Nimbrel 2");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  stopXvfb(pid);
  EXPECT_TRUE(waitFor([] { return odrix_tray_is_enabled() == 0; }));
  changing = false;
  tooltips.join();
  startHost();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  dockedIcon();
}

}  // namespace

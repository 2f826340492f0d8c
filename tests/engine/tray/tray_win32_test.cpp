// The tray icon on Windows, against the notification area of Wine's desktop in CI.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "odrix_engine.h"
#include "support/wait_for.h"

namespace {

// Drives the engine's C tray functions and checks the results from two sides: the window and icon
// that Windows reports, and the commands the engine queues. Messages go straight to the tray's
// window in place of real mouse clicks, and what they cause is read back with
// odrix_tray_take_command. The tray and its queue belong to the process, not to a test, so tests
// that compare commands drain the queue first, and the tests that enable the tray disable it
// before they finish.
constexpr UINT kCallback = WM_APP + 1;

HWND trayWindow() { return FindWindowW(L"NimbrelTrayWindow", L"Nimbrel托盘"); }

// The shell accepts a modify only for an icon that it holds.
bool iconPresent(HWND hwnd) {
  // The shell finds an icon by its window and uID together, so uID must equal the one the engine
  // registers. A successful probe also overwrites the tooltip with "probe", so the tooltip text
  // cannot be checked after it.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"probe");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void drain() {
  while (odrix_tray_take_command() != 0) {
  }
}

}  // namespace

TEST(Tray, AddModifyDeleteAndCommands) {
  drain();
  ASSERT_EQ(odrix_tray_enable("今日 1.20 km"), 1);
  EXPECT_EQ(odrix_tray_is_enabled(), 1);
  HWND hwnd = trayWindow();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(iconPresent(hwnd));
  EXPECT_EQ(odrix_tray_enable("again"), 1) << "enabling while on changes the tooltip only";
  EXPECT_EQ(trayWindow(), hwnd);

  // szTip holds 128 units with its terminator, so 200 letters cannot fit. Only the icon's survival
  // is checked for the long, empty and null texts.
  odrix_tray_set_tooltip(std::string(200, 'x').c_str());
  odrix_tray_set_tooltip("");
  odrix_tray_set_tooltip(nullptr);
  EXPECT_TRUE(iconPresent(hwnd));

  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    int32_t command;
  } cases[] = {
      {kCallback, 1, WM_LBUTTONUP, ODRIX_TRAY_SHOW_MAIN_WINDOW},
      {kCallback, 1, WM_LBUTTONDBLCLK, ODRIX_TRAY_SHOW_MAIN_WINDOW},
      {kCallback, 1, WM_MOUSEMOVE, 0},
      {kCallback, 1, WM_LBUTTONDOWN, 0},
      {WM_COMMAND, 1001, 0, ODRIX_TRAY_SHOW_MAIN_WINDOW},
      {WM_COMMAND, 1002, 0, ODRIX_TRAY_QUIT},
      {WM_COMMAND, 1003, 0, ODRIX_TRAY_TOGGLE_OVERLAY},
      {WM_COMMAND, 1004, 0, 0},
  };
  for (const auto& c : cases) {
    // SendMessageW returns after the window has handled the message, even on another thread, so
    // the command can be read without waiting.
    SendMessageW(hwnd, c.msg, c.wParam, c.lParam);
    EXPECT_EQ(odrix_tray_take_command(), c.command) << c.msg << " " << c.wParam << " " << c.lParam;
    // The second take shows that a message queued one command at most, and that nothing leaks into
    // the next case.
    EXPECT_EQ(odrix_tray_take_command(), 0);
  }

  odrix_tray_disable();
  EXPECT_EQ(odrix_tray_is_enabled(), 0);
  EXPECT_EQ(trayWindow(), nullptr);
  EXPECT_FALSE(iconPresent(hwnd));
  odrix_tray_disable();
}

TEST(Tray, IconComesBackWhenTheShellRestarts) {
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  HWND hwnd = trayWindow();
  ASSERT_NE(hwnd, nullptr);
  // What the shell forgets when it restarts.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(iconPresent(hwnd));
  // The shell broadcasts this registered message when its taskbar is created. Sending it directly
  // stands in for a restart.
  SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(iconPresent(hwnd));
  odrix_tray_disable();
}

TEST(Tray, DisableClosesAnOpenMenu) {
  drain();
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  HWND hwnd = trayWindow();
  ASSERT_NE(hwnd, nullptr);
  auto menu = [] {
    HWND w = FindWindowW(L"#32768", nullptr);
    return w != nullptr && IsWindowVisible(w);
  };
  // A right click opens the menu on the tray's thread, which then waits in it.
  PostMessageW(hwnd, kCallback, 1, WM_RBUTTONUP);
  // The click was posted because a sent one would not return until the menu closed; hence the wait
  // for the menu to appear.
  if (!nimbrel::test::waitFor(menu)) {
    odrix_tray_disable();
    GTEST_SKIP() << "no menu window to be seen here";
  }
  odrix_tray_disable();
  EXPECT_EQ(odrix_tray_is_enabled(), 0);
  EXPECT_EQ(trayWindow(), nullptr) << "the menu outlived the disable";
  EXPECT_FALSE(iconPresent(hwnd));
  EXPECT_TRUE(nimbrel::test::waitFor([&] { return !menu(); }));
  EXPECT_EQ(odrix_tray_take_command(), 0);
  ASSERT_EQ(odrix_tray_enable("Nimbrel"), 1);
  odrix_tray_disable();
}

TEST(Tray, StartsAndStopsRepeatedly) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(odrix_tray_enable(""), 1) << i;
    odrix_tray_disable();
    EXPECT_EQ(odrix_tray_is_enabled(), 0);
  }
}

// The menu draws in the system's menu font, and the title bar in its caption font: both
// must hold Chinese glyphs, or the menu's rows show boxes.
TEST(Tray, TheMenuAndCaptionFontsHoldChinese) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const std::wstring text = L"显示主界面桌面悬浮窗退出";
  for (const LOGFONTW& face : {metrics.lfMenuFont, metrics.lfCaptionFont}) {
    HFONT font = CreateFontIndirectW(&face);
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    // The flag turns each character the font lacks into 0xFFFF. The text is 12 characters of one
    // unit each, so n must be 12.
    const DWORD n = GetGlyphIndicesW(dc, text.c_str(), int(text.size()), glyphs.data(),
                                     GGI_MARK_NONEXISTING_GLYPHS);
    // A font cannot be deleted while selected into a device context, so the old one goes back
    // first. The checks follow the clean-up, so a failed one leaks nothing.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    ASSERT_EQ(n, DWORD(text.size()));
    const std::string name(face.lfFaceName, face.lfFaceName + wcslen(face.lfFaceName));
    for (const WORD g : glyphs) EXPECT_NE(g, 0xFFFF) << name;
  }
}

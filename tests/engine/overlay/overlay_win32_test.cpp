// The capsule under Wine, driven through the library's exports.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

#include "odrix_engine.h"
#include "support/wait_for.h"

namespace {

using nimbrel::test::waitFor;

HWND capsule() { return FindWindowW(L"NimbrelOverlayWindow", L"Nimbrel悬浮窗"); }

void clearSavedPosition() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nimbrel", 0, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    RegDeleteValueW(key, L"OverlayX");
    RegDeleteValueW(key, L"OverlayY");
    RegCloseKey(key);
  }
}

void writeSavedPosition(LONG x, LONG y) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Nimbrel", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD dx = static_cast<DWORD>(x), dy = static_cast<DWORD>(y);
  RegSetValueExW(key, L"OverlayX", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dx), sizeof dx);
  RegSetValueExW(key, L"OverlayY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dy), sizeof dy);
  RegCloseKey(key);
}

std::pair<LONG, LONG> readSavedPosition() {
  DWORD x = 0, y = 0, size = sizeof x;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\Nimbrel", L"OverlayX", RRF_RT_REG_DWORD, nullptr, &x,
               &size);
  size = sizeof y;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\Nimbrel", L"OverlayY", RRF_RT_REG_DWORD, nullptr, &y,
               &size);
  return {static_cast<LONG>(x), static_cast<LONG>(y)};
}

int screenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

RECT workArea() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

class OverlayWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSavedPosition();
    odrix_overlay_set_click_through(0);
    odrix_overlay_update(0, 0, 0);
    while (odrix_tray_take_command() != 0 || odrix_overlay_take_command() != 0) {
    }
  }
  void TearDown() override {
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
    clearSavedPosition();
  }
  HWND enable() {
    EXPECT_EQ(odrix_overlay_set_enabled(1), 1);
    EXPECT_EQ(odrix_overlay_is_enabled(), 1);
    return capsule();
  }
};

TEST_F(OverlayWin32Test, WindowHasTheCapsuleStylesAndPlace) {
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);  // off while off
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(odrix_overlay_set_enabled(2), 1);  // already running

  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(style & WS_VISIBLE);
  for (LONG_PTR bit : {LONG_PTR{WS_EX_NOACTIVATE}, LONG_PTR{WS_EX_LAYERED},
                       LONG_PTR{WS_EX_TOOLWINDOW}, LONG_PTR{WS_EX_TOPMOST}})
    EXPECT_TRUE(ex & bit) << std::hex << bit;
  EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
  BYTE alpha = 0;
  DWORD flags = 0;
  if (GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags)) {
    EXPECT_EQ(alpha, 204);
    EXPECT_TRUE(flags & LWA_ALPHA);
  }
  // Never the foreground, whatever else the desktop's other programs do meanwhile.
  EXPECT_NE(GetForegroundWindow(), hwnd);

  const int dpi = screenDpi();
  const int w = MulDiv(178, dpi, 96), h = MulDiv(38, dpi, 96);
  const RECT work = workArea();
  RECT r;
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_EQ(r.left, work.right - w - 24);
  EXPECT_EQ(r.top, work.bottom - h - 24);

  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_EQ(capsule(), nullptr);
  // Closing saved the position.
  EXPECT_EQ(readSavedPosition(), std::make_pair(work.right - w - 24, work.bottom - h - 24));
}

TEST_F(OverlayWin32Test, SavedPositionAndItsFallback) {
  const int dpi = screenDpi();
  const int w = MulDiv(178, dpi, 96), h = MulDiv(38, dpi, 96);
  const RECT work = workArea();
  struct Case {
    LONG x, y, wantX, wantY;
  } cases[] = {
      {100, 120, 100, 120},
      {-30000, 50, work.right - w - 24, work.bottom - h - 24},  // a monitor since unplugged
      {40000, 40000, work.right - w - 24, work.bottom - h - 24},
  };
  for (const Case& c : cases) {
    writeSavedPosition(c.x, c.y);
    const HWND hwnd = enable();
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, c.wantX) << c.x;
    EXPECT_EQ(r.top, c.wantY) << c.x;
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  }
}

TEST_F(OverlayWin32Test, ClickThroughTogglesTheTransparentStyle) {
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  odrix_overlay_set_click_through(1);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  odrix_overlay_set_click_through(5);  // unchanged
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  odrix_overlay_set_click_through(0);
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);

  // Set while off: applied when the capsule is made again.
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  odrix_overlay_set_click_through(1);
  const HWND again = enable();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(again, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_TRUE(GetWindowLongPtrW(again, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(OverlayWin32Test, MenuCommandsGoToTheirQueues) {
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(2002, 0), 0);
  EXPECT_EQ(odrix_overlay_take_command(), ODRIX_OVERLAY_HIDE);
  EXPECT_EQ(odrix_tray_take_command(), 0);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(2001, 0), 0);
  EXPECT_EQ(odrix_tray_take_command(), ODRIX_TRAY_SHOW_MAIN_WINDOW);
  EXPECT_EQ(odrix_overlay_take_command(), 0);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(2003, 0), 0);
  EXPECT_EQ(odrix_tray_take_command(), 0);
  EXPECT_EQ(odrix_overlay_take_command(), 0);
}

TEST_F(OverlayWin32Test, DisableClosesAnOpenMenu) {
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  auto menu = [] {
    HWND w = FindWindowW(L"#32768", nullptr);
    return w != nullptr && IsWindowVisible(w);
  };
  PostMessageW(hwnd, WM_RBUTTONUP, 0, 0);  // the capsule's thread then waits in its menu
  if (!waitFor(menu)) GTEST_SKIP() << "no menu window to be seen here";
  EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
  EXPECT_EQ(odrix_overlay_is_enabled(), 0);
  EXPECT_EQ(capsule(), nullptr) << "the menu outlived the disable";
  EXPECT_TRUE(waitFor([&] { return !menu(); }));
  EXPECT_EQ(odrix_tray_take_command(), 0);
  EXPECT_EQ(odrix_overlay_take_command(), 0);
}

TEST_F(OverlayWin32Test, ClickAndDragWithTheMouse) {
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  // An injected click: each step waits until the capsule's thread has handled it (the
  // press takes the mouse capture, the release lets it go), never a fixed pause.
  const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  auto captured = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && info.hwndCapture == hwnd;
  };
  auto at = [&](LONG left, LONG top) {
    RECT now;
    return GetWindowRect(hwnd, &now) && now.left == left && now.top == top;
  };
  auto button = [](DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
  };
  SetCursorPos(r.left + 30, r.top + 15);
  button(MOUSEEVENTF_LEFTDOWN);
  if (!waitFor(captured)) {
    button(MOUSEEVENTF_LEFTUP);
    GTEST_SKIP() << "this Wine delivers no injected clicks to the capsule";
  }
  button(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(waitFor([&] { return !captured(); }));
  EXPECT_TRUE(waitFor([] { return odrix_tray_take_command() == ODRIX_TRAY_SHOW_MAIN_WINDOW; }));
  EXPECT_TRUE(at(r.left, r.top)) << "a click leaves the capsule in place";

  // The drag goes to the capsule's thread as its messages, each naming its point in the
  // capsule's client coordinates as the window stands when it is sent: Wine's delivery of
  // injected moves to a capture held by a thread that is not in the foreground is not to
  // be relied on under load, nor is the cursor as another thread reads it.
  // Dropped 20 pixels from the work area's left edge: snaps to 8 pixels from it.
  const RECT work = workArea();
  auto send = [&](UINT msg, WPARAM keys, int x, int y) {
    POINT p{x, y};
    ScreenToClient(hwnd, &p);
    SendMessageW(hwnd, msg, keys, MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)));
  };
  const POINT press{r.left + 30, r.top + 15};
  send(WM_LBUTTONDOWN, MK_LBUTTON, press.x, press.y);
  EXPECT_TRUE(captured());
  send(WM_MOUSEMOVE, MK_LBUTTON, press.x - 100, press.y);
  EXPECT_TRUE(at(r.left - 100, r.top));
  send(WM_MOUSEMOVE, MK_LBUTTON, work.left + 20 + 30, press.y - 100);
  EXPECT_TRUE(at(work.left + 20, r.top - 100));
  send(WM_LBUTTONUP, 0, work.left + 20 + 30, press.y - 100);
  EXPECT_FALSE(captured());
  EXPECT_TRUE(at(work.left + 8, r.top - 100));
  EXPECT_EQ(readSavedPosition(), std::make_pair(work.left + 8, r.top - 100));
  EXPECT_EQ(odrix_tray_take_command(), 0);

  // Four pixels on both axes between press and release is still a click: no snap, no
  // save, the main window asked for. The press is where the message says, wherever the
  // cursor last was.
  send(WM_LBUTTONDOWN, MK_LBUTTON, work.left + 8 + 30, press.y - 100);
  send(WM_MOUSEMOVE, MK_LBUTTON, work.left + 8 + 34, press.y - 96);
  send(WM_LBUTTONUP, 0, work.left + 8 + 34, press.y - 96);
  EXPECT_EQ(odrix_tray_take_command(), ODRIX_TRAY_SHOW_MAIN_WINDOW);
  EXPECT_TRUE(at(work.left + 12, r.top - 96));
}

TEST_F(OverlayWin32Test, HidesWhileAFullScreenWindowIsInFront) {
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  // Only the desktop in front: it covers the screen, but it is no full-screen program.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(IsWindowVisible(hwnd));

  const HWND full = CreateWindowExW(0, L"STATIC", L"full", WS_POPUP | WS_VISIBLE, 0, 0,
                                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(full, nullptr);
  SetForegroundWindow(full);
  auto pump = [] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return true;
  };
  if (GetForegroundWindow() != full) {
    DestroyWindow(full);
    GTEST_SKIP() << "this Wine gives the test window no foreground";
  }
  EXPECT_TRUE(waitFor([&] { return pump() && !IsWindowVisible(hwnd); }));
  EXPECT_EQ(odrix_overlay_is_enabled(), 1);
  DestroyWindow(full);
  EXPECT_TRUE(waitFor([&] { return pump() && IsWindowVisible(hwnd); }));
}

TEST_F(OverlayWin32Test, UpdatesInAnyOrderNeverStopTheCapsule) {
  odrix_overlay_update(12345, 100000, 1);  // stored while off
  const HWND hwnd = enable();
  ASSERT_NE(hwnd, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, 99999.0, 100000.0, 1e308, -1e308, nan})
    for (int dark : {0, 1, -3}) odrix_overlay_update(v, v / 2, dark);
  // The thread still answers and paints.
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result), 0);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_NE(SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &result), 0);
  EXPECT_EQ(odrix_overlay_is_enabled(), 1);

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(odrix_overlay_set_enabled(0), 1);
    EXPECT_EQ(odrix_overlay_set_enabled(-1), 1);
  }
  EXPECT_NE(capsule(), nullptr);
}

}  // namespace

// The main window and autostart on Windows (under Wine in CI).
#include <gtest/gtest.h>

#include <windows.h>
#include <imm.h>

#include <string>

#include "odrix_engine.h"

namespace {

HWND makeWindow(const wchar_t* cls) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, L"test", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring runValue(DWORD* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return L"";
  wchar_t buf[2048] = {};
  DWORD size = sizeof buf - sizeof(wchar_t);
  const LSTATUS status =
      RegQueryValueExW(key, L"Nimbrel", nullptr, type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::wstring(buf) : L"<none>";
}

}  // namespace

TEST(MainWindow, ShowHideAndVisibleOnTheNimbrelWindow) {
  odrix_window_show();  // none yet: nothing happens, the next call searches again
  EXPECT_EQ(odrix_window_is_visible(), 0);
  HWND other = makeWindow(L"OtherWindow");
  ASSERT_NE(other, nullptr);
  odrix_window_show();
  EXPECT_FALSE(IsWindowVisible(other));

  HWND main = makeWindow(L"NimbrelWindow");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(odrix_window_is_visible(), 0);
  odrix_window_show();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(odrix_window_is_visible(), 1);
  ShowWindow(main, SW_MINIMIZE);
  odrix_window_show();
  EXPECT_FALSE(IsIconic(main)) << "show restores a minimised window";
  odrix_window_hide();
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(odrix_window_is_visible(), 0);

  // Two offs and one on give the window back the context it had.
  const HIMC before = ImmGetContext(main);
  if (before) ImmReleaseContext(main, before);
  odrix_ime_set_enabled(0);
  odrix_ime_set_enabled(0);
  const HIMC detached = ImmGetContext(main);
  EXPECT_EQ(detached, nullptr);
  if (detached) ImmReleaseContext(main, detached);
  odrix_ime_set_enabled(1);
  const HIMC after = ImmGetContext(main);
  EXPECT_EQ(after, before);
  if (after) ImmReleaseContext(main, after);

  odrix_mica_set_enabled(1, 1);
  odrix_mica_set_enabled(0, 1);

  // A destroyed window leaves the cache; its successor is found.
  DestroyWindow(main);
  EXPECT_EQ(odrix_window_is_visible(), 0);
  HWND next = makeWindow(L"NimbrelWindow");
  odrix_window_show();
  EXPECT_TRUE(IsWindowVisible(next));
  DestroyWindow(next);
  DestroyWindow(other);
}

TEST(Autostart, WritesAndRemovesTheRunValue) {
  wchar_t exe[1024] = {};
  GetModuleFileNameW(nullptr, exe, 1024);
  ASSERT_EQ(odrix_autostart_set_enabled(1), 1);
  EXPECT_EQ(odrix_autostart_is_enabled(), 1);
  DWORD type = 0;
  EXPECT_EQ(runValue(&type), L"\"" + std::wstring(exe) + L"\" --start-minimized");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  EXPECT_EQ(odrix_autostart_set_enabled(0), 1);
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
  EXPECT_EQ(runValue(&type), L"<none>");
  EXPECT_EQ(odrix_autostart_set_enabled(0), 1) << "deleting a missing value succeeds";
}

TEST(Autostart, OnlyAStringValueCounts) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const wchar_t data[] = L"%SystemRoot%\\x.exe";
  RegSetValueExW(key, L"Nimbrel", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(data),
                 sizeof data);
  EXPECT_EQ(odrix_autostart_is_enabled(), 0);
  RegSetValueExW(key, L"Nimbrel", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data);
  EXPECT_EQ(odrix_autostart_is_enabled(), 1) << "any path will do";
  RegDeleteValueW(key, L"Nimbrel");
  RegCloseKey(key);
}

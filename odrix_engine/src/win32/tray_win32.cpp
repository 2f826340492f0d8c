// The tray icon on Windows: a thread of its own with a hidden window that owns the
// notification icon, shows its menu and turns clicks into tray commands.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <string>

#include "command_queue.h"
#include "module_path_win32.h"
#include "odrix_engine.h"
#include "overlay_service.h"
#include "tray_service.h"
#include "tray_tooltip.h"

namespace {

constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr const wchar_t* kTrayClass = L"NimbrelTrayWindow";
constexpr const wchar_t* kTrayTitle = L"Nimbrel托盘";

constexpr UINT kMenuShow = 1001;
constexpr UINT kMenuQuit = 1002;
constexpr UINT kMenuOverlay = 1003;

// The window of the current run, published through it.
std::atomic<uintptr_t> trayWindow{0};
// One icon handle serves from add to delete, so tooltip changes every few seconds do
// not pile up handles.
std::atomic<HICON> trayIcon{nullptr};
UINT taskbarCreatedMessage = 0;

HICON loadIcon(bool& owned) {
  owned = false;
  if (const auto exe = odrix::win32::moduleFilePath()) {
    HICON icon = ExtractIconW(GetModuleHandleW(nullptr), exe->c_str(), 0);
    // 1 marks a file that is no program or icon file.
    if (icon != nullptr && icon != reinterpret_cast<HICON>(1)) {
      owned = true;
      return icon;
    }
  }
  return LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
}

HWND currentWindow() { return reinterpret_cast<HWND>(trayWindow.load()); }

void updateTrayIcon(DWORD message) {
  HWND hwnd = currentWindow();
  if (hwnd == nullptr) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = trayIcon.load();
  const std::u16string tip = odrix::trayTooltipForIcon();
  static_assert(sizeof(data.szTip) / sizeof(data.szTip[0]) > odrix::kTrayTooltipUnits);
  tip.copy(reinterpret_cast<char16_t*>(data.szTip), odrix::kTrayTooltipUnits);
  Shell_NotifyIconW(message, &data);
}

void openMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, kMenuShow, L"显示主界面");
  AppendMenuW(menu, MF_STRING | (odrix::overlayRunning() ? MF_CHECKED : MF_UNCHECKED), kMenuOverlay,
              L"桌面悬浮窗");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMenuQuit, L"退出");
  POINT pt{};
  GetCursorPos(&pt);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(hwnd);
  TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd, nullptr);
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

LRESULT CALLBACK trayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kTrayCallbackMessage) {
    switch (LOWORD(lParam)) {
      case WM_CONTEXTMENU:
      case WM_RBUTTONUP:
        openMenu(hwnd);
        break;
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
        odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
        break;
      default:
        break;
    }
    return 0;
  }
  if (msg == taskbarCreatedMessage && taskbarCreatedMessage != 0) {
    // The shell started again (after a crash of Explorer) and has forgotten every icon.
    updateTrayIcon(NIM_ADD);
    return 0;
  }
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMenuShow:
          odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
          return 0;
        case kMenuQuit:
          odrix::trayQueue().push(ODRIX_TRAY_QUIT);
          return 0;
        case kMenuOverlay:
          odrix::trayQueue().push(ODRIX_TRAY_TOGGLE_OVERLAY);
          return 0;
        default:
          break;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void runTray(const odrix::RunToken& run) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = trayWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kTrayClass;
  RegisterClassExW(&wc);  // fails harmlessly when an earlier start registered it

  HWND hwnd = CreateWindowExW(0, kTrayClass, kTrayTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance, nullptr);
  if (hwnd == nullptr) return;
  // Published once it can take the close message: a stop that came first ends it here.
  if (!run.publish(trayWindow, reinterpret_cast<uintptr_t>(hwnd))) {
    DestroyWindow(hwnd);
    return;
  }
  // Let the shell's restart notice through to a process running at a higher level.
  ChangeWindowMessageFilterEx(hwnd, taskbarCreatedMessage, MSGFLT_ALLOW, nullptr);
  bool ownedIcon = false;
  trayIcon.store(loadIcon(ownedIcon));
  updateTrayIcon(NIM_ADD);
  run.markRunning();

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
  // A thread that outlived its stop's wait leaves a newer start's window and icon alone.
  if (run.withdraw(trayWindow, reinterpret_cast<uintptr_t>(hwnd))) {
    if (HICON icon = trayIcon.exchange(nullptr); icon != nullptr && ownedIcon) DestroyIcon(icon);
  }
  // The window went with the quit message. Its class names this library's window
  // procedure: a later load at another address must register it afresh (this fails
  // harmlessly while a newer start's window uses it).
  UnregisterClassW(kTrayClass, instance);
}

void wakeTray() {
  if (HWND hwnd = currentWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void tooltipChanged() {
  if (currentWindow() != nullptr) updateTrayIcon(NIM_MODIFY);
}

constexpr odrix::TrayBackend kBackend{&runTray, &wakeTray, &tooltipChanged};

[[maybe_unused]] const bool kInstalled = odrix::trayBackendSlot.install(&kBackend);

}  // namespace

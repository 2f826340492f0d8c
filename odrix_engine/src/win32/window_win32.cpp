// The runner's main window (class "NimbrelWindow" in this process) and the process-wide
// system services: input method, backdrop and title bar, DPI awareness.
#include <windows.h>
#include <dwmapi.h>
#include <imm.h>

#include <atomic>
#include <cwchar>
#include <string>

#include "module_path_win32.h"
#include "system_service.h"

namespace {

constexpr const wchar_t* kMainWindowClass = L"NimbrelWindow";
// Newer than some SDK headers.
constexpr DWORD kDwmaUseImmersiveDarkMode = 20;
constexpr DWORD kDwmaSystemBackdropType = 38;
constexpr int kBackdropNone = 1;
constexpr int kBackdropMica = 2;

std::atomic<HWND> mainWindowCache{nullptr};
// True while the window's input context is detached; savedImeContext is meaningful only then.
bool imeDetached = false;
HIMC savedImeContext = nullptr;

// The class name alone is not enough: another process may have a window of the same class, so the
// process id is compared first.
bool isMainWindow(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return false;
  wchar_t cls[128] = {};
  if (GetClassNameW(hwnd, cls, 128) == 0) return false;
  return std::wcscmp(cls, kMainWindowClass) == 0;
}

BOOL CALLBACK findProc(HWND hwnd, LPARAM param) {
  // TRUE keeps EnumWindows going; the FALSE below stops it at the first match.
  if (!isMainWindow(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

HWND findMainWindow() {
  // A handle may be reused by another window once ours is destroyed: check it again.
  if (HWND cached = mainWindowCache.load();
      cached != nullptr && IsWindow(cached) && isMainWindow(cached))
    return cached;
  HWND found = nullptr;
  EnumWindows(findProc, reinterpret_cast<LPARAM>(&found));
  // A failed search stores null, so the next call enumerates again instead of remembering the
  // failure.
  mainWindowCache.store(found);
  return found;
}

// Gives null both for a null module and for a missing export, so one test by the caller covers an
// older Windows.
template <typename Fn>
Fn lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

void show() {
  HWND hwnd = findMainWindow();
  if (hwnd == nullptr) return;
  ShowWindow(hwnd, SW_SHOW);
  // SW_SHOW leaves a minimised window minimised; SW_RESTORE brings it back to size.
  ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
}

void hide() {
  if (HWND hwnd = findMainWindow()) ShowWindow(hwnd, SW_HIDE);
}

bool isVisible() {
  HWND hwnd = findMainWindow();
  return hwnd != nullptr && IsWindowVisible(hwnd);
}

void setImeEnabled(bool on) {
  HWND hwnd = findMainWindow();
  if (hwnd == nullptr) return;
  if (!on) {
    // A second detach would get null back from ImmAssociateContext and overwrite the saved
    // context, leaving nothing to restore.
    if (imeDetached) return;
    savedImeContext = ImmAssociateContext(hwnd, nullptr);
    imeDetached = true;
  } else if (imeDetached) {
    ImmAssociateContext(hwnd, savedImeContext);
    imeDetached = false;
  }
}

void setMica(bool enable, bool dark) {
  HWND hwnd = findMainWindow();
  if (hwnd == nullptr) return;
  // Margins of -1 spread the frame over the whole client area, where the backdrop can show
  // through; zeros take it back to the borders.
  const MARGINS margins = enable ? MARGINS{-1, -1, -1, -1} : MARGINS{0, 0, 0, 0};
  DwmExtendFrameIntoClientArea(hwnd, &margins);
  const int backdrop = enable ? kBackdropMica : kBackdropNone;
  DwmSetWindowAttribute(hwnd, kDwmaSystemBackdropType, &backdrop, sizeof backdrop);
  const BOOL darkMode = dark ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd, kDwmaUseImmersiveDarkMode, &darkMode, sizeof darkMode);
}

// Tries the newest interface first and falls back to older ones, each looked up at run time so
// that a missing export does not stop the library from loading. The result is true as soon as one
// call succeeds.
bool makeDpiAware() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  if (auto setContext = lookup<SetContextFn>(user32, "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return true;
  }
  HMODULE shcore = odrix::win32::loadSystemLibrary(L"shcore.dll");
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (auto setAwareness = lookup<SetAwarenessFn>(shcore, "SetProcessDpiAwareness")) {
    // A negative HRESULT is a failure, and control then goes on to the oldest call.
    if (setAwareness(2) >= 0) {  // PROCESS_PER_MONITOR_DPI_AWARE
      FreeLibrary(shcore);
      return true;
    }
  }
  // Reached when the export was missing or its call failed; the success path above has released
  // its own reference.
  if (shcore) FreeLibrary(shcore);
  using SetAwareFn = BOOL(WINAPI*)();
  if (auto setAware = lookup<SetAwareFn>(user32, "SetProcessDPIAware")) return setAware() != FALSE;
  return false;
}

constexpr odrix::WindowBackend kBackend{&show,          &hide,    &isVisible,
                                        &setImeEnabled, &setMica, &makeDpiAware};

[[maybe_unused]] const bool kInstalled = odrix::windowBackendSlot.install(&kBackend);

}  // namespace

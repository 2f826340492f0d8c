// The overlay capsule on Windows: a thread of its own with one layered, topmost window
// that never activates, painted with GDI; the position is kept in HKCU "Software\Nimbrel".
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dwmapi.h>
#include <windowsx.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "command_queue.h"
#include "odrix_engine.h"
#include "overlay_rules.h"
#include "overlay_service.h"

namespace {

using namespace odrix::overlay;

constexpr UINT kRefreshMessage = WM_APP + 3;
constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kClassName[] = L"NimbrelOverlayWindow";
constexpr wchar_t kKeyPath[] = L"Software\\Nimbrel";
// Not in every SDK's headers yet.
constexpr DWORD kDwmWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr int kDwmCornerRound = 2;                // DWMWCP_ROUND

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Shared between callers and the overlay thread.
// The capsule of the current run, published through it.
std::atomic<uintptr_t> gWindow{0};

HWND currentWindow() { return reinterpret_cast<HWND>(gWindow.load()); }
bool clickThrough() { return odrix::overlayClickThrough(); }

// The overlay thread's own.
bool gHiddenForFullScreen = false;
bool gDragging = false;
POINT gDragCursor{};
RECT gDragRect{};
Frame gShown;

Rect toRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
COLORREF colour(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

Rect primaryWorkArea() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
    r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return toRect(r);
}

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info))
    reinterpret_cast<std::vector<Rect>*>(param)->push_back(toRect(info.rcWork));
  return TRUE;
}

std::vector<Rect> workAreas() {
  std::vector<Rect> areas;
  EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

std::optional<Point> readSavedPosition() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD x = 0, y = 0, size = sizeof x;
  bool ok = RegQueryValueExW(key, L"OverlayX", nullptr, nullptr, reinterpret_cast<BYTE*>(&x),
                             &size) == ERROR_SUCCESS &&
            size == sizeof x;
  size = sizeof y;
  ok = ok &&
       RegQueryValueExW(key, L"OverlayY", nullptr, nullptr, reinterpret_cast<BYTE*>(&y), &size) ==
           ERROR_SUCCESS &&
       size == sizeof y;
  RegCloseKey(key);
  if (!ok) return std::nullopt;
  return Point{static_cast<int>(static_cast<LONG>(x)), static_cast<int>(static_cast<LONG>(y))};
}

void savePosition(HWND hwnd) {
  RECT r;
  if (!hwnd || !GetWindowRect(hwnd, &r)) return;
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD x = static_cast<DWORD>(r.left), y = static_cast<DWORD>(r.top);
  RegSetValueExW(key, L"OverlayX", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&x), sizeof x);
  RegSetValueExW(key, L"OverlayY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&y), sizeof y);
  RegCloseKey(key);
}

void fill(HDC dc, int l, int t, int r, int b, uint32_t rgb) {
  const RECT rect{l, t, r, b};
  HBRUSH brush = CreateSolidBrush(colour(rgb));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

HFONT makeFont(int px, int weight) {
  return CreateFontW(-px, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei UI");
}

FaceMetrics faceMetrics(HDC dc) {
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(dc, &tm)) return {0, 0};
  return {static_cast<int>(tm.tmAscent), static_cast<int>(tm.tmDescent)};
}

void paintOverlay(HWND hwnd, const Frame& frame) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom;
  // Double-buffered, so a repaint never flickers.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  const Palette colours = palette(frame.dark);

  fill(mem, 0, 0, w, h, colours.background);
  HBRUSH frameBrush = CreateSolidBrush(colour(colours.frame));
  FrameRect(mem, &client, frameBrush);
  DeleteObject(frameBrush);

  const Rect track = barTrack(w, h);
  fill(mem, track.left, track.top, track.right, track.bottom, colours.track);
  if (const int width = barFillWidth(frame.ratio); width > 0) {
    fill(mem, track.left, track.top, track.left + width, track.bottom, barFillColour(frame.ratio));
  }

  SetBkMode(mem, TRANSPARENT);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
  HFONT labelFont = makeFont(fontPixels(kLabelFontPx, scale), kLabelWeight);
  HFONT valueFont = makeFont(fontPixels(kValueFontPx, scale), kValueWeight);
  // Placed by the metrics of the faces GDI really chose: where the named face is missing,
  // its stand-in may have a much taller ascent.
  HGDIOBJ oldFont = SelectObject(mem, labelFont);
  const FaceMetrics labelFace = faceMetrics(mem);
  SelectObject(mem, valueFont);
  const FaceMetrics valueFace = faceMetrics(mem);
  const TextTops tops = textTops(h, labelFace, valueFace);

  SelectObject(mem, labelFont);
  SetTextColor(mem, colour(colours.label));
  const int labelLength = static_cast<int>(std::char_traits<char16_t>::length(kLabel));
  TextOutW(mem, kTextLeft, tops.label, wide(kLabel), labelLength);
  SIZE labelSize{};
  GetTextExtentPoint32W(mem, wide(kLabel), labelLength, &labelSize);

  SelectObject(mem, valueFont);
  SetTextColor(mem, colour(colours.value));
  TextOutW(mem, kTextLeft + labelSize.cx, tops.value, wide(frame.text.c_str()),
           static_cast<int>(frame.text.size()));

  BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBitmap);
  DeleteObject(labelFont);
  DeleteObject(valueFont);
  DeleteObject(bitmap);
  DeleteDC(mem);
  EndPaint(hwnd, &ps);
}

// The desktop itself covers its monitor whenever it has the focus (a click on the
// wallpaper): it is no full-screen program.
bool isDesktop(HWND w) {
  if (w == GetDesktopWindow() || w == GetShellWindow()) return true;
  wchar_t name[16] = {};
  GetClassNameW(w, name, 16);
  return lstrcmpW(name, L"WorkerW") == 0 || lstrcmpW(name, L"Progman") == 0;
}

void checkFullScreen(HWND hwnd) {
  bool fullScreen = false;
  HWND fg = GetForegroundWindow();
  RECT fgRect, monitorRect;
  if (fg && !isDesktop(fg) && GetWindowRect(fg, &fgRect)) {
    if (HMONITOR monitor = MonitorFromWindow(fg, MONITOR_DEFAULTTONEAREST)) {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (GetMonitorInfoW(monitor, &info)) {
        monitorRect = info.rcMonitor;
        fullScreen = coversMonitor(toRect(fgRect), toRect(monitorRect));
      }
    }
  }
  if (fullScreen) {
    if (IsWindowVisible(hwnd)) {
      ShowWindow(hwnd, SW_HIDE);
      gHiddenForFullScreen = true;
    }
  } else if (!IsWindowVisible(hwnd) && gHiddenForFullScreen) {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    gHiddenForFullScreen = false;
  }
}

void updateOpacity(HWND hwnd) {
  POINT cursor;
  RECT r;
  const bool over = GetCursorPos(&cursor) && GetWindowRect(hwnd, &r) &&
                    cursorOver({cursor.x, cursor.y}, toRect(r));
  SetLayeredWindowAttributes(hwnd, 0, opacity(clickThrough(), over), LWA_ALPHA);
}

// Where a mouse message says the pointer was, on the screen. Its client coordinates are
// taken against the window as it stands when the message is handled, which is how the
// system gives them; the cursor asked for later may already be elsewhere, or (under Wine,
// read through another display connection) not yet where it went.
POINT messagePoint(HWND hwnd, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(hwnd, &p);
  return p;
}

void endDrag(HWND hwnd, POINT cursor) {
  gDragging = false;
  ReleaseCapture();
  if (isClick({gDragCursor.x, gDragCursor.y}, {cursor.x, cursor.y})) {
    odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
    return;
  }
  RECT r;
  if (GetWindowRect(hwnd, &r)) {
    const Point snapped = snapToWorkArea(toRect(r), primaryWorkArea());
    if (snapped.x != r.left || snapped.y != r.top) {
      SetWindowPos(hwnd, nullptr, snapped.x, snapped.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  savePosition(hwnd);
}

void openMenu(HWND hwnd) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kMenuShowMainWindow, wide(kMenuShowMainWindowText));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMenuHide, wide(kMenuHideText));
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without this the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(hwnd);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hwnd, nullptr);
  PostMessageW(hwnd, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

LRESULT CALLBACK overlayWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const int corner = kDwmCornerRound;
      DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &corner, sizeof corner);
      SetLayeredWindowAttributes(hwnd, 0, kAlphaIdle, LWA_ALPHA);
      SetTimer(hwnd, kTimerId, kTimerMs, nullptr);
      return 0;
    }
    case WM_DESTROY:
      savePosition(hwnd);
      KillTimer(hwnd, kTimerId);
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      paintOverlay(hwnd, sharedValues().frame());
      return 0;
    case kRefreshMessage: {
      const Frame frame = sharedValues().frame();
      if (frame == gShown) return 0;
      gShown = frame;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kTimerId) {
        checkFullScreen(hwnd);
        updateOpacity(hwnd);
        ++odrix::overlayTicksDone();
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (clickThrough()) return 0;
      gDragging = true;
      gDragCursor = messagePoint(hwnd, lParam);
      GetWindowRect(hwnd, &gDragRect);
      SetCapture(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (gDragging) {
        const POINT cursor = messagePoint(hwnd, lParam);
        SetWindowPos(hwnd, nullptr, gDragRect.left + (cursor.x - gDragCursor.x),
                     gDragRect.top + (cursor.y - gDragCursor.y), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (gDragging) endDrag(hwnd, messagePoint(hwnd, lParam));
      return 0;
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP:
      openMenu(hwnd);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMenuShowMainWindow:
          odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
          return 0;
        case kMenuHide:
          odrix::overlayQueue().push(ODRIX_OVERLAY_HIDE);
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives the window the latest flag. The caller and the overlay thread may both apply it
// at once: whoever sets a stale value sees the flag moved on and sets it again.
void applyClickThrough(HWND hwnd) {
  for (;;) {
    const bool flag = clickThrough();
    LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    ex = flag ? (ex | WS_EX_TRANSPARENT) : (ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex);
    if (clickThrough() == flag) return;
  }
}

void runOverlay(const odrix::RunToken& run) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = overlayWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // already registered by an earlier start: fine

  int dpi = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  const Size size = capsuleSize(dpi);
  const Point pos = restorePosition(readSavedPosition(), size, workAreas(), primaryWorkArea());

  gHiddenForFullScreen = false;
  gDragging = false;
  gShown = Frame{};
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                              kClassName, wide(kTitle), WS_POPUP, pos.x, pos.y, size.width,
                              size.height, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return;
  // Published first, then the flag applied: a change made meanwhile is either seen here or
  // applied by its caller through the published handle. A stop that came first ends it.
  if (!run.publish(gWindow, reinterpret_cast<uintptr_t>(hwnd))) {
    DestroyWindow(hwnd);
    return;
  }
  applyClickThrough(hwnd);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  run.markRunning();
  PostMessageW(hwnd, kRefreshMessage, 0, 0);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // A thread that outlived its stop's wait leaves a newer start's window alone.
  run.withdraw(gWindow, reinterpret_cast<uintptr_t>(hwnd));
  // The window went with the quit message. Its class names this library's window
  // procedure: a later load at another address must register it afresh (this fails
  // harmlessly while a newer start's window uses it).
  UnregisterClassW(kClassName, instance);
}

void wakeCapsule() {
  if (HWND hwnd = currentWindow()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

void clickThroughChanged() {
  if (HWND hwnd = currentWindow()) applyClickThrough(hwnd);
}

void valuesChanged() {
  if (HWND hwnd = currentWindow()) PostMessageW(hwnd, kRefreshMessage, 0, 0);
}

void tickNow() {
  if (HWND hwnd = currentWindow()) PostMessageW(hwnd, WM_TIMER, kTimerId, 0);
}

constexpr odrix::OverlayBackend kBackend{&runOverlay, &wakeCapsule, &clickThroughChanged,
                                         &valuesChanged, &tickNow};

[[maybe_unused]] const bool kInstalled = odrix::overlayBackendSlot.install(&kBackend);

}  // namespace

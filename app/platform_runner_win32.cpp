// The desktop runner's part for Windows. Qt names its windows' classes itself, so the
// main window the engine library looks for is a frame of our own class "NimbrelWindow"
// that holds the program's window as its child: the frame is what the user moves, sizes,
// minimises and closes, and what the system asks when the session ends.
#include <windows.h>

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include "platform_runner.h"
#include "ui/app_root/main_window.h"

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"NimbrelWindow";

struct Frame {
  HWND hwnd = nullptr;
  MainWindow* window = nullptr;
  RunnerHooks hooks;
  bool minimized = false;
};

Frame* gFrame = nullptr;

HWND childOf(const Frame& f) { return reinterpret_cast<HWND>(f.window->winId()); }

double ratioOf(const Frame& f) {
  const double r = f.window->devicePixelRatioF();
  return r > 0 ? r : 1.0;
}

// The frame's outer size for a client area of the window's logical size.
SIZE outerSize(const Frame& f, QSize logical) {
  const double r = ratioOf(f);
  RECT rect{0, 0, LONG(logical.width() * r + 0.5), LONG(logical.height() * r + 0.5)};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void fitChild(Frame& f) {
  RECT client{};
  if (!GetClientRect(f.hwnd, &client) || client.right <= 0 || client.bottom <= 0) return;
  const double r = ratioOf(f);
  f.window->setGeometry(0, 0, int(client.right / r + 0.5), int(client.bottom / r + 0.5));
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Frame* f = gFrame && gFrame->hwnd == hwnd ? gFrame : nullptr;
  if (f) {
    switch (msg) {
      case WM_CLOSE:
        // The window decides: to the tray, or the end of the run (saved first).
        f->window->close();
        return 0;
      case WM_SIZE: {
        const bool minimized = wp == SIZE_MINIMIZED;
        if (!minimized) fitChild(*f);
        if (minimized != f->minimized) {
          f->minimized = minimized;
          if (f->hooks.minimized) f->hooks.minimized(minimized);
        }
        return 0;
      }
      case WM_SETFOCUS:
        SetFocus(childOf(*f));
        return 0;
      case WM_GETMINMAXINFO: {
        const SIZE min = outerSize(*f, f->window->minimumSize());
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize = {min.cx, min.cy};
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the child covers the whole client area
      case WM_QUERYENDSESSION:
        if (f->hooks.saveNow) f->hooks.saveNow();
        return TRUE;
      case WM_ENDSESSION:
        // The process may end any moment after this returns.
        if (wp && f->hooks.saveNow) f->hooks.saveNow();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The frame follows the window: shown and hidden with it.
class FrameFollower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (gFrame && watched == gFrame->window) {
      if (e->type() == QEvent::Show && !IsWindowVisible(gFrame->hwnd)) {
        ShowWindow(gFrame->hwnd, SW_SHOW);
      } else if (e->type() == QEvent::Hide && IsWindowVisible(gFrame->hwnd)) {
        ShowWindow(gFrame->hwnd, SW_HIDE);
      } else if (e->type() == QEvent::WindowTitleChange) {
        SetWindowTextW(gFrame->hwnd,
                       reinterpret_cast<const wchar_t*>(gFrame->window->windowTitle().utf16()));
      }
    }
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void adoptMainWindow(MainWindow& window, RunnerHooks hooks) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = frameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(instance, L"IDI_ICON1");
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);

  static Frame frame;
  frame.window = &window;
  frame.hooks = std::move(hooks);
  const SIZE size = outerSize(frame, window.size());
  const std::wstring title = window.windowTitle().toStdWString();
  frame.hwnd =
      CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, nullptr);
  if (!frame.hwnd) return;  // no frame: the window stands alone
  gFrame = &frame;

  window.setWindowFlags(Qt::FramelessWindowHint);
  window.winId();
  window.windowHandle()->setParent(QWindow::fromWinId(reinterpret_cast<WId>(frame.hwnd)));
  fitChild(frame);
  window.installEventFilter(new FrameFollower(&window));
}

void showMainWindow(MainWindow& window) {
  window.showFromTray();
  if (!gFrame || gFrame->window != &window) return;
  ShowWindow(gFrame->hwnd, IsIconic(gFrame->hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(gFrame->hwnd);
  SetFocus(childOf(*gFrame));
}

}  // namespace platform

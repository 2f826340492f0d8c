// The overlay capsule on X11: a thread with its own connection and one override-redirect
// window that stays on top and never takes the focus, drawn with cairo/pango. Callers
// reach the thread through flags and a wake-up pipe; the position is kept in a small
// file in the XDG config home.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_queue.h"
#include "odrix_engine.h"
#include "overlay_rules.h"
#include "overlay_service.h"
#include "text.h"
#include "x11/overlay_surroundings.h"
#include "x11/popup_menu.h"
#include "x11/wake_pipe.h"
#include "x11/x11_error_trap.h"
#include "x11/x11_property.h"

namespace {

using namespace odrix::overlay;
using Clock = std::chrono::steady_clock;
using odrix::x11::desktopDpi;
using odrix::x11::readScreens;
using odrix::x11::Screens;

constexpr const char* kFontFamilies = "Microsoft YaHei UI,Noto Sans CJK SC";
constexpr const char* kWindowClass = "NimbrelOverlayWindow";
constexpr int kCornerRadius = 8;
// An abandoned menu gives the pointer back after this long.
constexpr int kMenuTimeoutMs = 30000;

// Set by callers, taken by the overlay thread.
std::atomic<bool> gRefresh{false};
std::atomic<bool> gClickThroughChanged{false};
std::atomic<bool> gTickWanted{false};

constinit odrix::x11::WakePipe gWake;

bool clickThrough() { return odrix::overlayClickThrough(); }

// --- the capsule ---------------------------------------------------------------------------

void setRgb(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       (c & 0xFF) / 255.0);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

class Capsule {
 public:
  Capsule(Display* dpy, int screen, const odrix::RunToken& run)
      : _dpy(dpy), _screen(screen), _run(run) {}
  ~Capsule() { destroy(); }

  bool create() {
    const int dpi = desktopDpi(_dpy);
    _scale = dpi / 96.0;
    _size = capsuleSize(dpi);
    const Screens screens = readScreens(_dpy, _screen);
    _pos = restorePosition(odrix::x11::readSavedOverlayPosition(), _size, screens.workAreas,
                           screens.workAreas[screens.primary]);

    const Window root = RootWindow(_dpy, _screen);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(_dpy, _screen);
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                       VisibilityChangeMask | StructureNotifyMask;
    odrix::x11::ErrorTrap trap(_dpy);
    _win = XCreateWindow(_dpy, root, _pos.x, _pos.y, _size.width, _size.height, 0, CopyFromParent,
                         InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    if (trap.failed()) {
      _win = 0;
      return false;
    }
    describe();
    shapeCorners();
    applyClickThrough();
    setOpacity(kAlphaIdle);
    return true;
  }

  void show() {
    XMapRaised(_dpy, _win);
    XSync(_dpy, False);
    _visible = true;
  }

  Window window() const { return _win; }

  // The connection is gone, and the window with it.
  void forget() { _win = 0; }

  void destroy() {
    if (!_win) return;
    odrix::x11::saveOverlayPosition(_pos);
    XDestroyWindow(_dpy, _win);
    XSync(_dpy, False);
    _win = 0;
  }

  void handle(XEvent& ev) {
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0) paint(sharedValues().frame());
        break;
      case VisibilityNotify:
        if (ev.xvisibility.state != VisibilityUnobscured) keepOnTop();
        break;
      case ButtonPress:
        if (ev.xbutton.button == Button1 && !clickThrough()) {
          // The press grabs the pointer implicitly until the release, like a capture.
          _dragging = true;
          _pressAt = {ev.xbutton.x_root, ev.xbutton.y_root};
          _startPos = _pos;
        }
        break;
      case MotionNotify:
        if (_dragging) {
          while (XCheckTypedWindowEvent(_dpy, _win, MotionNotify, &ev)) {
          }
          moveTo({_startPos.x + (ev.xmotion.x_root - _pressAt.x),
                  _startPos.y + (ev.xmotion.y_root - _pressAt.y)});
        }
        break;
      case ButtonRelease:
        if (ev.xbutton.button == Button1 && _dragging) {
          endDrag({ev.xbutton.x_root, ev.xbutton.y_root});
        } else if (ev.xbutton.button == Button3 && !clickThrough()) {
          openMenu(ev.xbutton.x_root, ev.xbutton.y_root);
        }
        break;
      default:
        break;
    }
  }

  // A caller changed the values: repaint only when what is shown would change.
  void refresh() {
    const Frame frame = sharedValues().frame();
    if (frame == _shown) return;
    _shown = frame;
    paint(frame);
  }

  void applyClickThrough() {
    if (clickThrough()) {
      XserverRegion empty = XFixesCreateRegion(_dpy, nullptr, 0);
      XFixesSetWindowShapeRegion(_dpy, _win, ShapeInput, 0, 0, empty);
      XFixesDestroyRegion(_dpy, empty);
      _dragging = false;
    } else {
      XFixesSetWindowShapeRegion(_dpy, _win, ShapeInput, 0, 0, None);
    }
    XFlush(_dpy);
  }

  void tick() {
    checkFullScreen();
    Window rootRet, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    const bool over = XQueryPointer(_dpy, RootWindow(_dpy, _screen), &rootRet, &child, &rx, &ry,
                                    &wx, &wy, &mask) &&
                      cursorOver({rx, ry}, rect());
    setOpacity(opacity(clickThrough(), over));
    if (_visible) keepOnTop();
  }

 private:
  Rect rect() const { return {_pos.x, _pos.y, _pos.x + _size.width, _pos.y + _size.height}; }

  void describe() {
    const std::string title = odrix::utf16ToUtf8(kTitle).value_or("Nimbrel");
    XStoreName(_dpy, _win, title.c_str());
    const Atom utf8 = XInternAtom(_dpy, "UTF8_STRING", False);
    XChangeProperty(_dpy, _win, XInternAtom(_dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XClassHint cls{const_cast<char*>("nimbrel"), const_cast<char*>(kWindowClass)};
    XSetClassHint(_dpy, _win, &cls);
    // Never asks for the keyboard focus.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(_dpy, _win, &hints);
    const Atom states[] = {XInternAtom(_dpy, "_NET_WM_STATE_ABOVE", False),
                           XInternAtom(_dpy, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(_dpy, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(_dpy, _win, XInternAtom(_dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(states), 3);
  }

  // Rounded corners, as the desktop compositor gives them elsewhere.
  void shapeCorners() {
    Pixmap mask = XCreatePixmap(_dpy, _win, _size.width, _size.height, 1);
    cairo_surface_t* s = cairo_xlib_surface_create_for_bitmap(
        _dpy, mask, ScreenOfDisplay(_dpy, _screen), _size.width, _size.height);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, 1, 1, 1);
    roundedRect(cr, 0, 0, _size.width, _size.height, kCornerRadius);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    XShapeCombineMask(_dpy, _win, ShapeBounding, 0, 0, mask, ShapeSet);
    XFreePixmap(_dpy, mask);
  }

  void setOpacity(uint8_t alpha) {
    if (alpha == _alpha) return;
    _alpha = alpha;
    const unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101UL;
    XChangeProperty(_dpy, _win, XInternAtom(_dpy, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(_dpy);
  }

  void paint(const Frame& frame) {
    const int w = _size.width, h = _size.height;
    Visual* visual = DefaultVisual(_dpy, _screen);
    // Drawn off screen and copied in one go, so the capsule never flickers.
    Pixmap buffer = XCreatePixmap(_dpy, _win, w, h, DefaultDepth(_dpy, _screen));
    cairo_surface_t* s = cairo_xlib_surface_create(_dpy, buffer, visual, w, h);
    cairo_t* cr = cairo_create(s);
    const Palette colours = palette(frame.dark);

    setRgb(cr, colours.background);
    cairo_paint(cr);
    setRgb(cr, colours.frame);
    cairo_set_line_width(cr, 1);
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kCornerRadius - 0.5);
    cairo_stroke(cr);

    const Rect track = barTrack(w, h);
    setRgb(cr, colours.track);
    cairo_rectangle(cr, track.left, track.top, track.width(), track.height());
    cairo_fill(cr);
    if (const int fill = barFillWidth(frame.ratio); fill > 0) {
      setRgb(cr, barFillColour(frame.ratio));
      cairo_rectangle(cr, track.left, track.top, fill, track.height());
      cairo_fill(cr);
    }

    const int y0 = textTop(h);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamilies);

    const std::string label = odrix::utf16ToUtf8(kLabel).value_or("");
    pango_font_description_set_weight(font, static_cast<PangoWeight>(kLabelWeight));
    pango_font_description_set_absolute_size(font, fontPixels(kLabelFontPx, _scale) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, label.c_str(), -1);
    int labelW = 0, labelH = 0;
    pango_layout_get_pixel_size(layout, &labelW, &labelH);
    setRgb(cr, colours.label);
    cairo_move_to(cr, kTextLeft, y0 + 2);
    pango_cairo_show_layout(cr, layout);

    const std::string value = odrix::utf16ToUtf8(frame.text).value_or("");
    pango_font_description_set_weight(font, static_cast<PangoWeight>(kValueWeight));
    pango_font_description_set_absolute_size(font, fontPixels(kValueFontPx, _scale) * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, value.c_str(), -1);
    setRgb(cr, colours.value);
    cairo_move_to(cr, kTextLeft + labelW, y0);
    pango_cairo_show_layout(cr, layout);

    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);

    GC gc = XCreateGC(_dpy, _win, 0, nullptr);
    XCopyArea(_dpy, buffer, _win, gc, 0, 0, w, h, 0, 0);
    XFreeGC(_dpy, gc);
    XFreePixmap(_dpy, buffer);
    XFlush(_dpy);
  }

  void moveTo(Point p) {
    if (p == _pos) return;
    _pos = p;
    XMoveWindow(_dpy, _win, p.x, p.y);
    XFlush(_dpy);
  }

  void endDrag(Point releaseAt) {
    _dragging = false;
    if (isClick(_pressAt, releaseAt)) {
      odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
      return;
    }
    const Screens screens = readScreens(_dpy, _screen);
    moveTo(snapToWorkArea(rect(), screens.workAreas[screens.primary]));
    odrix::x11::saveOverlayPosition(_pos);
  }

  void openMenu(int x, int y) {
    const std::vector<odrix::x11::MenuItem> items = {
        {kMenuShowMainWindow, kMenuShowMainWindowText, false, false},
        {0, u"", false, true},
        {kMenuHide, kMenuHideText, false, false},
    };
    // While the menu is open the capsule still follows its callers: new values and
    // click-through apply, and a disable closes the menu at once.
    const odrix::x11::MenuWake wake{gWake.readFd(), [this] {
                                      gWake.drain();
                                      if (gClickThroughChanged.exchange(false)) applyClickThrough();
                                      if (gRefresh.exchange(false)) refresh();
                                      return !_run.current();
                                    }};
    const int chosen = odrix::x11::runPopupMenu(_dpy, _screen, x, y, items, kMenuTimeoutMs, &wake);
    if (chosen == kMenuShowMainWindow) odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
    if (chosen == kMenuHide) odrix::overlayQueue().push(ODRIX_OVERLAY_HIDE);
  }

  // Stays above other windows, but lets an open popup menu or tooltip (ours or another
  // program's) stay above it.
  void keepOnTop() {
    const Window root = RootWindow(_dpy, _screen);
    Window rootRet, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(_dpy, root, &rootRet, &parent, &children, &n)) return;
    bool raise = false;
    const Atom transient[] = {XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                              XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                              XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_TOOLTIP", False),
                              XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_COMBO", False)};
    for (unsigned i = n; i-- > 0;) {
      if (children[i] == _win) break;
      XWindowAttributes a;
      if (!XGetWindowAttributes(_dpy, children[i], &a) || a.map_state != IsViewable) continue;
      const Rect r{a.x, a.y, a.x + a.width, a.y + a.height};
      const Rect me = rect();
      if (r.right <= me.left || r.left >= me.right || r.bottom <= me.top || r.top >= me.bottom)
        continue;
      const Atom t = windowType(children[i]);
      if (std::find(std::begin(transient), std::end(transient), t) != std::end(transient)) {
        raise = false;
        break;
      }
      raise = true;
    }
    if (children) XFree(children);
    if (raise) {
      XRaiseWindow(_dpy, _win);
      XFlush(_dpy);
    }
  }

  Atom windowType(Window w) {
    return odrix::x11::readProperty32(_dpy, w, XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE", False),
                                      XA_ATOM)
        .value_or(None);
  }

  // The desktop itself covers its monitor whenever it has the focus (a click on the
  // wallpaper): it is no full-screen program.
  bool isDesktop(Window w) {
    return windowType(w) == XInternAtom(_dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  }

  // The window that has the keyboard: the window manager's active window, else the
  // top-level window holding the input focus.
  Window foregroundWindow() {
    const Window root = RootWindow(_dpy, _screen);
    const Window active = odrix::x11::readProperty32(
                              _dpy, root, XInternAtom(_dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW)
                              .value_or(0);
    if (active) return active;

    Window focus = 0;
    int revert;
    XGetInputFocus(_dpy, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root) return 0;
    for (;;) {  // up to the child of the root
      Window rootRet, parent, *children = nullptr;
      unsigned n;
      if (!XQueryTree(_dpy, focus, &rootRet, &parent, &children, &n)) return 0;
      if (children) XFree(children);
      if (parent == root || parent == 0) return focus;
      focus = parent;
    }
  }

  void checkFullScreen() {
    bool fullScreen = false;
    const Window fg = foregroundWindow();
    XWindowAttributes a;
    if (fg && fg != _win && !isDesktop(fg) && XGetWindowAttributes(_dpy, fg, &a) &&
        a.map_state == IsViewable) {
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(_dpy, fg, RootWindow(_dpy, _screen), 0, 0, &x, &y, &child);
      const Rect r{x, y, x + a.width, y + a.height};
      const Screens screens = readScreens(_dpy, _screen);
      if (const auto m = nearestMonitor(r, screens.monitors))
        fullScreen = coversMonitor(r, screens.monitors[*m]);
    }
    if (fullScreen) {
      if (_visible) {
        XUnmapWindow(_dpy, _win);
        XFlush(_dpy);
        _visible = false;
        _hiddenForFullScreen = true;
      }
    } else if (!_visible && _hiddenForFullScreen) {
      show();
      _hiddenForFullScreen = false;
    }
  }

  Display* _dpy;
  int _screen;
  const odrix::RunToken& _run;
  Window _win = 0;
  double _scale = 1.0;
  Size _size;
  Point _pos;
  bool _visible = false;
  bool _hiddenForFullScreen = false;
  bool _dragging = false;
  Point _pressAt;
  Point _startPos;
  Frame _shown;
  int _alpha = -1;
};

void runOverlay(const odrix::RunToken& run) {
  // With the library's error handler: a window that vanished between two requests (the
  // foreground window, say) must not end the process.
  if (!gWake.ensure()) return;
  Display* dpy = odrix::x11::openDisplay();
  if (!dpy) return;
  // A lost server ends this thread only.
  std::atomic<bool> lost{false};
  odrix::x11::surviveLostConnection(dpy, &lost);
  const auto ending = [&] { return lost.load() || !run.current(); };
  {
    Capsule capsule(dpy, DefaultScreen(dpy), run);
    if (capsule.create()) {
      gWake.drain();
      capsule.show();
      run.markRunning();
      gRefresh = true;

      auto nextTick = Clock::now() + std::chrono::milliseconds(kTimerMs);
      while (!ending()) {
        if (gClickThroughChanged.exchange(false)) capsule.applyClickThrough();
        if (gRefresh.exchange(false)) capsule.refresh();
        while (!ending() && XPending(dpy) > 0) {
          XEvent ev;
          XNextEvent(dpy, &ev);
          if (!lost && ev.xany.window == capsule.window()) capsule.handle(ev);
        }
        if (ending()) break;
        if (gTickWanted.exchange(false) || Clock::now() >= nextTick) {
          capsule.tick();
          nextTick = Clock::now() + std::chrono::milliseconds(kTimerMs);
          ++odrix::overlayTicksDone();
        }
        if (gRefresh || gClickThroughChanged || gTickWanted) continue;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {gWake.readFd(), POLLIN, 0}};
        if (XPending(dpy) == 0 &&
            poll(fds, 2, static_cast<int>(std::max<long long>(wait, 0))) < 0 && errno != EINTR)
          break;
        if (odrix::x11::serverGone(dpy, fds[0].revents)) lost = true;
        if (fds[1].revents & POLLIN) gWake.drain();
      }
    }
    if (lost) capsule.forget();
  }
  if (!lost) XCloseDisplay(dpy);  // a lost connection's Display is left alone
}

void wakeCapsule() { gWake.wake(); }

void clickThroughChanged() {
  gClickThroughChanged = true;
  gWake.wake();
}

void valuesChanged() {
  gRefresh = true;
  gWake.wake();
}

void tickNow() {
  gTickWanted = true;
  gWake.wake();
}

constexpr odrix::OverlayBackend kBackend{&runOverlay, &wakeCapsule, &clickThroughChanged,
                                         &valuesChanged, &tickNow};

[[maybe_unused]] const bool kInstalled = odrix::overlayBackendSlot.install(&kBackend);

}  // namespace

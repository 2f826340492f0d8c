// The tray icon on X11: a freedesktop system-tray icon (XEmbed) on a thread of its own
// with its own connection, our own tooltip and menu, and clicks turned into tray
// commands. Without a tray host the tray cannot start.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_queue.h"
#include "odrix_engine.h"
#include "overlay_service.h"
#include "popup_menu.h"
#include "text.h"
#include "tray_service.h"
#include "tray_tooltip.h"
#include "wake_pipe.h"
#include "x11_error_trap.h"
#include "x11_property.h"

namespace {

using Clock = std::chrono::steady_clock;

// kRequestDock is the opcode that dock sends, and kXembedMapped is the flag createIcon stores in
// _XEMBED_INFO to tell the host the icon wants to be shown.
constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXembedMapped = 1;
constexpr int kDoubleClickMs = 500;
// Applies to each axis separately and in both directions, so a second press 4 px right and 4 px
// down of the first still counts.
constexpr int kDoubleClickPx = 4;
constexpr int kTooltipDelayMs = 500;

// The ids are nonzero because openMenu gives its separator row the id 0, and a result that matches
// none of them queues no command.
constexpr int kMenuShow = 1001;
constexpr int kMenuQuit = 1002;
constexpr int kMenuOverlay = 1003;

// Set by callers, taken by the tray thread.
std::atomic<bool> gTooltipChanged{false};
// Constant initialization gives the pipe its -1 descriptors before any dynamic initializer runs,
// so a wake before the first runTray finds no descriptor and does nothing.
constinit odrix::x11::WakePipe gWake;

// Owns the icon window, the tooltip window and the state behind both, all on the tray thread.
// start must succeed before run. run then feeds X events to handle, and pipe wake-ups and the
// tooltip's delay to its own loop. Only _lost may be set from outside, through lostFlag.
class TrayIcon {
 public:
  // Only looks up names and creates no window. The selection is per screen, so screen 0 asks for
  // _NET_SYSTEM_TRAY_S0 and meets only that screen's tray host.
  TrayIcon(const odrix::RunToken& run, Display* d) : _run(run), _d(d), _screen(DefaultScreen(d)) {
    _root = RootWindow(_d, _screen);
    const std::string sel = "_NET_SYSTEM_TRAY_S" + std::to_string(_screen);
    _selection = XInternAtom(_d, sel.c_str(), False);
    _opcode = XInternAtom(_d, "_NET_SYSTEM_TRAY_OPCODE", False);
    _managerAtom = XInternAtom(_d, "MANAGER", False);
    _xembedInfo = XInternAtom(_d, "_XEMBED_INFO", False);
    _utf8 = XInternAtom(_d, "UTF8_STRING", False);
    _netWmName = XInternAtom(_d, "_NET_WM_NAME", False);
  }

  // Must run while the Display is still open, which the inner block in runTray ensures. The
  // colormap is freed last because the icon window uses it.
  ~TrayIcon() {
    if (_lost) return;  // the windows went with the connection
    hideTooltip();
    if (_icon != 0) {
      odrix::x11::ErrorTrap trap(_d);
      XDestroyWindow(_d, _icon);
    }
    if (_colormap != 0) XFreeColormap(_d, _colormap);
  }

  // Creates the icon window and asks the tray host to embed it; false without a host.
  bool start() {
    // Selected before the lookup, so that a host announcing itself from here on is heard: MANAGER
    // messages reach clients that listen for structure events on the root window.
    XSelectInput(_d, _root, StructureNotifyMask);
    if (!findManager()) return false;
    if (!createIcon()) return false;
    // Set before docking, so the name is already there when the host first looks at the icon.
    setTooltipProperties();
    dock();
    return true;
  }

  // Where the connection breaks, Xlib calls back instead of ending the process.
  std::atomic<bool>* lostFlag() { return &_lost; }
  bool lost() const { return _lost; }

  // Loops until the run is no longer current or the connection is lost. Each pass applies a
  // changed tooltip, empties Xlib's queue, then sleeps in poll on the X socket and the wake pipe.
  void run() {
    const int xfd = ConnectionNumber(_d);
    while (_run.current() && !_lost) {
      if (gTooltipChanged.exchange(false)) setTooltipProperties();
      // The queue has to be empty before poll: events that Xlib has already read during some round
      // trip no longer make the socket readable. XPending also flushes the requests still
      // buffered.
      while (!_lost && XPending(_d) > 0) {
        XEvent ev;
        XNextEvent(_d, &ev);
        if (!_lost) handle(ev);
      }
      // Checked again because handling an event can take long and can swallow a wake-up: an open
      // menu drains the pipe itself, and a poll without a timeout would then sleep through the
      // disable.
      if (_lost || !_run.current()) break;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {gWake.readFd(), POLLIN, 0}};
      int timeout = -1;
      // With no tooltip pending the wait is unlimited. Otherwise it lasts for the time left, and
      // an overdue tooltip gives 0, never a negative number, which poll would take as no limit.
      if (_tooltipDue) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*_tooltipDue - Clock::now());
        timeout = static_cast<int>(std::max<long long>(0, left.count()));
      }
      const int n = poll(fds, 2, timeout);
      // An interrupted poll carries on, since the deadline is absolute and the next pass works out
      // the remaining time anew.
      if (n < 0 && errno != EINTR) break;
      if (odrix::x11::serverGone(_d, fds[0].revents)) {
        _lost = true;
        break;
      }
      if (fds[1].revents & POLLIN) gWake.drain();
      if (_tooltipDue && Clock::now() >= *_tooltipDue) {
        // Cleared first, so the expired deadline does not keep the poll timeout at 0.
        _tooltipDue.reset();
        showTooltip();
      }
    }
  }

 private:
  // Finds the current tray host and listens for its window's destruction, which handle uses to
  // forget it. Used at start and again for each MANAGER message for this screen.
  bool findManager() {
    XGrabServer(_d);  // the owner must not vanish between the lookup and the select
    _manager = XGetSelectionOwner(_d, _selection);
    if (_manager != None) {
      odrix::x11::ErrorTrap trap(_d);
      XSelectInput(_d, _manager, StructureNotifyMask);
      if (trap.failed()) _manager = None;
    }
    XUngrabServer(_d);
    // Sends the ungrab at once. Left in Xlib's buffer, it would keep all other clients frozen
    // until the next flush.
    XFlush(_d);
    return _manager != None;
  }

  // The host may ask for a visual of its own (often with alpha) for its icons.
  Visual* hostVisual(int& depth) {
    const Atom prop = XInternAtom(_d, "_NET_SYSTEM_TRAY_VISUAL", False);
    Visual* visual = nullptr;
    odrix::x11::ErrorTrap trap(_d);
    const auto id = odrix::x11::readProperty32(_d, _manager, prop, XA_VISUALID);
    // Without a usable property the result is null and depth keeps the caller's value, which sends
    // createIcon to the screen's default visual.
    if (id && !trap.failed()) {
      XVisualInfo want{};
      want.visualid = static_cast<VisualID>(*id);
      want.screen = _screen;
      int found = 0;
      if (XVisualInfo* info = XGetVisualInfo(_d, VisualIDMask | VisualScreenMask, &want, &found)) {
        if (found > 0) {
          visual = info[0].visual;
          depth = info[0].depth;
        }
        XFree(info);
      }
    }
    return visual;
  }

  // Creates the icon at 22 by 22 under the root window, where it stays unmapped until a host
  // embeds it. It is created once per run and docked again when a host returns.
  bool createIcon() {
    int depth = 0;
    Visual* visual = hostVisual(depth);
    XSetWindowAttributes attrs{};
    unsigned long mask = CWEventMask;
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                       LeaveWindowMask | StructureNotifyMask;
    // Only a 32-bit visual is taken over; one of any other depth is ignored. A window whose visual
    // differs from its parent's needs its own colormap and border pixel, or the server refuses it
    // with BadMatch.
    if (visual != nullptr && depth == 32) {
      _colormap = XCreateColormap(_d, _root, visual, AllocNone);
      attrs.colormap = _colormap;
      attrs.background_pixel = 0;
      attrs.border_pixel = 0;
      mask |= CWColormap | CWBackPixel | CWBorderPixel;
      _argb = true;
    } else {
      visual = DefaultVisual(_d, _screen);
      depth = DefaultDepth(_d, _screen);
      // Without alpha the parent's background shows through instead, which requires the window to
      // have its parent's depth.
      attrs.background_pixmap = ParentRelative;
      mask |= CWBackPixmap;
    }
    _visual = visual;
    odrix::x11::ErrorTrap trap(_d);
    _icon = XCreateWindow(_d, _root, 0, 0, _width, _height, 0, depth, InputOutput, visual, mask,
                          &attrs);
    // XCreateWindow hands out an id without waiting for the server, so a refusal shows only in the
    // trap. Zeroing _icon keeps the destructor from destroying a window that was never made.
    if (trap.failed() || _icon == 0) {
      _icon = 0;
      return false;
    }
    XClassHint hint{const_cast<char*>("nimbrel"), const_cast<char*>("NimbrelTrayWindow")};
    XSetClassHint(_d, _icon, &hint);
    XSizeHints size{};
    size.flags = PMinSize;
    size.min_width = size.min_height = 16;
    XSetWMNormalHints(_d, _icon, &size);
    // An array of long, although the format is 32, because Xlib takes 32-bit property items as
    // longs even where a long has 64 bits.
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(_d, _icon, _xembedInfo, _xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    // Cairo queries the server's extensions on its first surface for a connection and
    // does not survive that query failing: made now, while the server is known to answer,
    // rather than at the first exposure, which may come as the server goes away.
    cairo_surface_destroy(cairo_xlib_surface_create(_d, _icon, _visual, 1, 1));
    return !trap.failed();
  }

  // Asks the host to embed the icon, by a message to its selection window. Reached from start and
  // after every host restart, so markRunning can be called more than once in a run.
  void dock() {
    if (_manager == None) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = _manager;
    ev.xclient.message_type = _opcode;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(_icon);
    odrix::x11::ErrorTrap trap(_d);
    XSendEvent(_d, _manager, False, NoEventMask, &ev);
    _run.markRunning();
  }

  // Tray hosts that show a title for an embedded icon read the window's name, so the
  // name carries the tooltip too.
  void setTooltipProperties() {
    // The fallback applies only when the conversion yields no value; an empty result stays empty.
    // The copy in _tooltip is what makeLayout draws.
    const auto text = odrix::utf16ToUtf8(odrix::trayTooltipForIcon()).value_or("Nimbrel");
    _tooltip = text;
    odrix::x11::ErrorTrap trap(_d);
    // The tooltip window exists only while it is shown, and its id is 0 otherwise.
    for (Window w : {_icon, _tip}) {
      if (w == 0) continue;
      XChangeProperty(_d, w, _netWmName, _utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
      XChangeProperty(_d, w, XA_WM_NAME, _utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    }
    // New text may have a new size, so a visible tooltip is resized and redrawn in place.
    // showTooltip relies on this too for the first layout of its window.
    if (_tip != 0) layoutTooltip();
  }

  // Turns one X event into drawing, docking, tooltip timing or a tray command. Events for windows
  // other than the icon, the tooltip, the root or the host fall through without effect.
  void handle(const XEvent& ev) {
    switch (ev.type) {
      case Expose:
        // The server sends exposed areas in a series, and count tells how many are still to come.
        // Drawing covers the whole window, so once, at the last one, is enough.
        if (ev.xexpose.window == _icon && ev.xexpose.count == 0) drawIcon();
        if (ev.xexpose.window == _tip && ev.xexpose.count == 0) drawTooltip();
        break;
      case ConfigureNotify:
        if (ev.xconfigure.window == _icon) {
          // The host decides the icon's size. At least 1 is kept for the cairo surface and for
          // inside.
          _width = std::max(1, ev.xconfigure.width);
          _height = std::max(1, ev.xconfigure.height);
          drawIcon();
        }
        break;
      case ReparentNotify:
        // Left on the root window by a host that went away: keep it out of sight until
        // the next host embeds it.
        if (ev.xreparent.window == _icon && ev.xreparent.parent == _root) {
          odrix::x11::ErrorTrap trap(_d);
          XUnmapWindow(_d, _icon);
        }
        break;
      case DestroyNotify:
        // With _manager cleared, dock sends nothing to a dead window. The icon window is kept for
        // the next host.
        if (ev.xdestroywindow.window == _manager && _manager != None) _manager = None;
        break;
      case ClientMessage:
        // A tray host started (or restarted): dock again, so the icon comes back.
        if (ev.xclient.window == _root && ev.xclient.message_type == _managerAtom &&
            static_cast<Atom>(ev.xclient.data.l[1]) == _selection) {
          // The owner is looked up again rather than taken from the message, so a host that has
          // already gone is not docked to.
          if (findManager()) dock();
        }
        break;
      case EnterNotify:
        if (ev.xcrossing.window == _icon)
          _tooltipDue = Clock::now() + std::chrono::milliseconds(kTooltipDelayMs);
        break;
      case LeaveNotify:
        if (ev.xcrossing.window == _icon) {
          // Leaving cancels both stages: a tooltip still waiting for its delay and one already on
          // screen.
          _tooltipDue.reset();
          hideTooltip();
        }
        break;
      case ButtonPress:
        if (ev.xbutton.window != _icon) break;
        // Any button, the wheel's included, dismisses the tooltip. It does not come back until the
        // pointer enters the icon again, as only EnterNotify sets the deadline.
        _tooltipDue.reset();
        hideTooltip();
        if (ev.xbutton.button == Button1) pressed(ev.xbutton);
        break;
      case ButtonRelease:
        // The pointer stays grabbed while a button is held, so a release arrives here even when it
        // happens elsewhere. Letting go outside the icon thus cancels the click.
        if (ev.xbutton.window != _icon || !inside(ev.xbutton.x, ev.xbutton.y)) break;
        if (ev.xbutton.button == Button1)
          odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
        else if (ev.xbutton.button == Button3)
          openMenu(ev.xbutton.x_root, ev.xbutton.y_root);
        break;
      default:
        break;
    }
  }

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

  // A second press soon after the first, near it, is a double click; like the shell's,
  // it queues its own command besides one for each release.
  void pressed(const XButtonEvent& b) {
    // Presses at 1000 ms and 1400 ms, 3 px apart, pass: 400 is within 500 and 3 within 4. Root
    // coordinates keep the distance right even if the icon moves between the presses.
    const bool isDouble = _lastPress &&
                          b.time - _lastPressTime <= static_cast<Time>(kDoubleClickMs) &&
                          std::abs(b.x_root - _lastPressX) <= kDoubleClickPx &&
                          std::abs(b.y_root - _lastPressY) <= kDoubleClickPx;
    if (isDouble) {
      // A full double click therefore queues the command three times: at the first release, at
      // this press and at the second release.
      odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
      // Forgetting the pair makes a third quick press start a new one instead of forming another
      // double click with the second.
      _lastPress = false;
      return;
    }
    _lastPress = true;
    _lastPressTime = b.time;
    _lastPressX = b.x_root;
    _lastPressY = b.y_root;
  }

  // Runs inside handle, so the loop in run does not go on until the menu has returned. x and y are
  // root coordinates.
  void openMenu(int x, int y) {
    // Built anew for every opening: the check mark shows whether the capsule runs now.
    const std::vector<odrix::x11::MenuItem> items = {
        {kMenuShow, u"显示主界面", false, false},
        {kMenuOverlay, u"桌面悬浮窗", odrix::overlayRunning(), false},
        {0, u"", false, true},
        {kMenuQuit, u"退出", false, false},
    };
    // A disable closes the menu at once rather than waiting for the user.
    const odrix::x11::MenuWake wake{gWake.readFd(), [this] {
                                      // Drained before the answer, or the byte would stay in the
                                      // pipe and keep its descriptor readable.
                                      gWake.drain();
                                      return !_run.current();
                                    }};
    const int chosen = odrix::x11::runPopupMenu(_d, _screen, x, y, items, 0, &wake);
    if (chosen == kMenuShow)
      odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
    else if (chosen == kMenuQuit)
      odrix::trayQueue().push(ODRIX_TRAY_QUIT);
    else if (chosen == kMenuOverlay)
      odrix::trayQueue().push(ODRIX_TRAY_TOGGLE_OVERLAY);
  }

  // Repaints the whole icon at its current size. Called for exposures and after each resize.
  void drawIcon() {
    if (_icon == 0 || _lost) return;
    odrix::x11::ErrorTrap trap(_d);
    if (_lost) return;  // found gone by the trap's round trip
    // Clearing brings back the parent's background. With alpha, the SOURCE operator writes
    // transparent pixels over the old picture, where the default OVER would leave it as it was.
    if (!_argb) XClearWindow(_d, _icon);
    cairo_surface_t* surface = cairo_xlib_surface_create(_d, _icon, _visual, _width, _height);
    cairo_t* cr = cairo_create(surface);
    if (_argb) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // A mouse on a round badge.
    const double s = std::min(_width, _height);
    // All sizes scale with the shorter side, centred in the window. At 22 by 22 the badge's radius
    // is 22 * 0.46 = 10.12, and the mouse is 7.92 wide and 11.44 high with its top left at (7.04,
    // 5.28).
    const double cx = _width / 2.0, cy = _height / 2.0;
    cairo_arc(cr, cx, cy, s * 0.46, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.15, 0.55, 0.85);
    cairo_fill(cr);
    const double mw = s * 0.36, mh = s * 0.52, r = mw / 2;
    const double left = cx - mw / 2, top = cy - mh / 2;
    cairo_new_path(cr);
    // Cairo raises the end angle until it passes the start, so this arc runs from pi to 2 pi, the
    // upper half. The next one is the lower half, and cairo joins them with straight sides.
    cairo_arc(cr, left + r, top + r, r, M_PI, 0);
    cairo_arc(cr, left + r, top + mh - r, r, 0, M_PI);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Grows with the icon but never drops below one pixel: 22 / 14 gives about 1.57, while
    // anything under 14 px gets 1.
    cairo_set_line_width(cr, std::max(1.0, s / 14));
    cairo_stroke(cr);
    cairo_move_to(cr, cx, top + s * 0.05);
    cairo_line_to(cr, cx, top + mh * 0.38);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(_d);
  }

  // Shared by textSize and drawTooltip, so the measured size fits the drawn text. The caller owns
  // the layout and must unref it.
  PangoLayout* makeLayout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font =
        pango_font_description_from_string("Microsoft YaHei UI,Noto Sans CJK SC 10");
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go right away.
    pango_font_description_free(font);
    pango_layout_set_text(layout, _tooltip.c_str(), static_cast<int>(_tooltip.size()));
    return layout;
  }

  // Measures on a throwaway 1 by 1 image, since a layout needs a cairo context but the tooltip
  // window may not have its size yet.
  void textSize(int& w, int& h) {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(probe);
    PangoLayout* layout = makeLayout(cr);
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
  }

  // Called by run when the delay has passed. Does nothing while a tooltip is up, so there is at
  // most one window to destroy.
  void showTooltip() {
    if (_icon == 0 || _tip != 0) return;
    Window child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mods = 0;
    Window rootReturn = 0;
    odrix::x11::ErrorTrap trap(_d);
    // Asks for the pointer now, as it may have moved since it entered. The query fails when the
    // pointer is on another screen.
    if (!XQueryPointer(_d, _icon, &rootReturn, &child, &rx, &ry, &wx, &wy, &mods) ||
        !inside(wx, wy))
      return;
    // Kept because a text change while the tooltip is up lays it out again around the same point.
    _tipX = rx;
    _tipY = ry;
    XSetWindowAttributes attrs{};
    // The window manager then neither places nor decorates the window, so the position chosen in
    // layoutTooltip holds.
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(_d, _screen);
    attrs.border_pixel = BlackPixel(_d, _screen);
    attrs.event_mask = ExposureMask;
    _tip = XCreateWindow(_d, _root, 0, 0, 1, 1, 1, CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
    XClassHint hint{const_cast<char*>("nimbrel"), const_cast<char*>("NimbrelTrayTooltip")};
    XSetClassHint(_d, _tip, &hint);
    const Atom type = XInternAtom(_d, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltipType = XInternAtom(_d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    XChangeProperty(_d, _tip, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&tooltipType), 1);
    // Names, sizes and places the 1 by 1 window before it is mapped, so it never appears in the
    // corner. What is drawn before the mapping is lost; the Expose that follows draws the text.
    setTooltipProperties();
    XMapRaised(_d, _tip);
  }

  // Below the pointer, or above it near the bottom of the screen, never off screen.
  void layoutTooltip() {
    int tw = 0, th = 0;
    textSize(tw, th);
    // Leaves 6 px at each side and 4 px above and below, matching the (6, 4) at which drawTooltip
    // starts the text.
    _tipW = tw + 12;
    _tipH = th + 8;
    const int sw = DisplayWidth(_d, _screen), sh = DisplayHeight(_d, _screen);
    // The 2 stands for the 1 px border on both sides. On a 1920 px screen with the pointer at 1900
    // and a width of 112, 1844 is cut to 1806, and 1806 + 112 + 2 ends exactly at the edge.
    int x = std::clamp(_tipX - _tipW / 2, 0, std::max(0, sw - _tipW - 2));
    int y = _tipY + 20;
    // On a 1080 px high screen with the pointer at 1070 and a height of 24, 1090 would overflow,
    // so the tooltip moves up to 1070 - 20 - 24 = 1026.
    if (y + _tipH + 2 > sh) y = std::max(0, _tipY - 20 - _tipH);
    XMoveResizeWindow(_d, _tip, x, y, static_cast<unsigned>(_tipW), static_cast<unsigned>(_tipH));
    drawTooltip();
  }

  void drawTooltip() {
    if (_tip == 0 || _lost) return;
    odrix::x11::ErrorTrap trap(_d);
    if (_lost) return;  // found gone by the trap's round trip
    XClearWindow(_d, _tip);
    // The window copied its visual from the root, which has the screen's default one, and cairo
    // must be told the visual the window really has.
    cairo_surface_t* surface =
        cairo_xlib_surface_create(_d, _tip, DefaultVisual(_d, _screen), _tipW, _tipH);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = makeLayout(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 6, 4);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(_d);
  }

  // Can be called at any time. The zero id marks the tooltip as gone and lets showTooltip make a
  // new one.
  void hideTooltip() {
    if (_tip == 0) return;
    odrix::x11::ErrorTrap trap(_d);
    XDestroyWindow(_d, _tip);
    _tip = 0;
  }

  // Held by reference, so the token must outlive the icon.
  const odrix::RunToken& _run;
  Display* _d;
  // Once true, no more X calls may be made on _d, and it is never reset; the destructor, the loop
  // and both drawing methods check it.
  std::atomic<bool> _lost{false};
  int _screen;
  Window _root = 0;
  // None while no host is known; the icon then waits for a MANAGER message.
  Window _manager = None;
  Window _icon = 0;
  Window _tip = 0;
  Visual* _visual = nullptr;
  Colormap _colormap = 0;
  bool _argb = false;
  int _width = 22, _height = 22;
  Atom _selection, _opcode, _managerAtom, _xembedInfo, _utf8, _netWmName;
  std::string _tooltip;
  // Empty when no tooltip is pending; otherwise the moment run should show it.
  std::optional<Clock::time_point> _tooltipDue;
  int _tipX = 0, _tipY = 0, _tipW = 1, _tipH = 1;
  // True while the next press may complete a double click; the time and position below mean
  // something only then.
  bool _lastPress = false;
  Time _lastPressTime = 0;
  int _lastPressX = 0, _lastPressY = 0;
};

// One whole run of the tray, from connecting to closing. It returns early without a pipe, a
// connection or a host.
void runTray(const odrix::RunToken& run) {
  if (!gWake.ensure()) return;
  gWake.drain();  // a wake-up left from an earlier run
  Display* d = odrix::x11::openDisplay();
  if (d == nullptr) return;
  bool lost = false;
  {
    TrayIcon icon(run, d);
    odrix::x11::surviveLostConnection(d, icon.lostFlag());
    if (icon.start()) icon.run();
    // Copied out because the flag ends with the icon, while the Display has to be closed after it.
    lost = icon.lost();
  }
  if (!lost) XCloseDisplay(d);  // a lost connection's Display is left alone
}

// Makes run look at its token again, and an open menu too.
void wakeTray() { gWake.wake(); }

// The flag is set before the byte is written, so a thread woken by that byte finds it set. Several
// changes before the thread looks merge into one update.
void tooltipChanged() {
  gTooltipChanged.store(true);
  gWake.wake();
}

constexpr odrix::TrayBackend kBackend{&runTray, &wakeTray, &tooltipChanged};

// The initializer registers the backend as the library is loaded; the variable exists only to run
// it.
[[maybe_unused]] const bool kInstalled = odrix::trayBackendSlot.install(&kBackend);

}  // namespace

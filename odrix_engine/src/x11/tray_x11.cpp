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

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXembedMapped = 1;
constexpr int kDoubleClickMs = 500;
constexpr int kDoubleClickPx = 4;
constexpr int kTooltipDelayMs = 500;

constexpr int kMenuShow = 1001;
constexpr int kMenuQuit = 1002;
constexpr int kMenuOverlay = 1003;

// Set by callers, taken by the tray thread.
std::atomic<bool> gTooltipChanged{false};
constinit odrix::x11::WakePipe gWake;

class TrayIcon {
 public:
  TrayIcon(const odrix::RunToken& run, Display* d) : run_(run), d_(d), screen_(DefaultScreen(d)) {
    root_ = RootWindow(d_, screen_);
    const std::string sel = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
    selection_ = XInternAtom(d_, sel.c_str(), False);
    opcode_ = XInternAtom(d_, "_NET_SYSTEM_TRAY_OPCODE", False);
    managerAtom_ = XInternAtom(d_, "MANAGER", False);
    xembedInfo_ = XInternAtom(d_, "_XEMBED_INFO", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    netWmName_ = XInternAtom(d_, "_NET_WM_NAME", False);
  }

  ~TrayIcon() {
    if (lost_) return;  // the windows went with the connection
    hideTooltip();
    if (icon_ != 0) {
      odrix::x11::ErrorTrap trap(d_);
      XDestroyWindow(d_, icon_);
    }
    if (colormap_ != 0) XFreeColormap(d_, colormap_);
  }

  // Creates the icon window and asks the tray host to embed it; false without a host.
  bool start() {
    XSelectInput(d_, root_, StructureNotifyMask);
    if (!findManager()) return false;
    if (!createIcon()) return false;
    setTooltipProperties();
    dock();
    return true;
  }

  // Where the connection breaks, Xlib calls back instead of ending the process.
  std::atomic<bool>* lostFlag() { return &lost_; }
  bool lost() const { return lost_; }

  void run() {
    const int xfd = ConnectionNumber(d_);
    while (run_.current() && !lost_) {
      if (gTooltipChanged.exchange(false)) setTooltipProperties();
      while (!lost_ && XPending(d_) > 0) {
        XEvent ev;
        XNextEvent(d_, &ev);
        if (!lost_) handle(ev);
      }
      if (lost_ || !run_.current()) break;
      pollfd fds[2] = {{xfd, POLLIN, 0}, {gWake.readFd(), POLLIN, 0}};
      int timeout = -1;
      if (tooltipDue_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*tooltipDue_ - Clock::now());
        timeout = static_cast<int>(std::max<long long>(0, left.count()));
      }
      const int n = poll(fds, 2, timeout);
      if (n < 0 && errno != EINTR) break;
      if (odrix::x11::serverGone(d_, fds[0].revents)) {
        lost_ = true;
        break;
      }
      if (fds[1].revents & POLLIN) gWake.drain();
      if (tooltipDue_ && Clock::now() >= *tooltipDue_) {
        tooltipDue_.reset();
        showTooltip();
      }
    }
  }

 private:
  bool findManager() {
    XGrabServer(d_);  // the owner must not vanish between the lookup and the select
    manager_ = XGetSelectionOwner(d_, selection_);
    if (manager_ != None) {
      odrix::x11::ErrorTrap trap(d_);
      XSelectInput(d_, manager_, StructureNotifyMask);
      if (trap.failed()) manager_ = None;
    }
    XUngrabServer(d_);
    XFlush(d_);
    return manager_ != None;
  }

  // The host may ask for a visual of its own (often with alpha) for its icons.
  Visual* hostVisual(int& depth) {
    const Atom prop = XInternAtom(d_, "_NET_SYSTEM_TRAY_VISUAL", False);
    Visual* visual = nullptr;
    odrix::x11::ErrorTrap trap(d_);
    const auto id = odrix::x11::readProperty32(d_, manager_, prop, XA_VISUALID);
    if (id && !trap.failed()) {
      XVisualInfo want{};
      want.visualid = static_cast<VisualID>(*id);
      want.screen = screen_;
      int found = 0;
      if (XVisualInfo* info = XGetVisualInfo(d_, VisualIDMask | VisualScreenMask, &want, &found)) {
        if (found > 0) {
          visual = info[0].visual;
          depth = info[0].depth;
        }
        XFree(info);
      }
    }
    return visual;
  }

  bool createIcon() {
    int depth = 0;
    Visual* visual = hostVisual(depth);
    XSetWindowAttributes attrs{};
    unsigned long mask = CWEventMask;
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                       LeaveWindowMask | StructureNotifyMask;
    if (visual != nullptr && depth == 32) {
      colormap_ = XCreateColormap(d_, root_, visual, AllocNone);
      attrs.colormap = colormap_;
      attrs.background_pixel = 0;
      attrs.border_pixel = 0;
      mask |= CWColormap | CWBackPixel | CWBorderPixel;
      argb_ = true;
    } else {
      visual = DefaultVisual(d_, screen_);
      depth = DefaultDepth(d_, screen_);
      attrs.background_pixmap = ParentRelative;
      mask |= CWBackPixmap;
    }
    visual_ = visual;
    odrix::x11::ErrorTrap trap(d_);
    icon_ = XCreateWindow(d_, root_, 0, 0, width_, height_, 0, depth, InputOutput, visual, mask, &attrs);
    if (trap.failed() || icon_ == 0) {
      icon_ = 0;
      return false;
    }
    XClassHint hint{const_cast<char*>("nimbrel"), const_cast<char*>("NimbrelTrayWindow")};
    XSetClassHint(d_, icon_, &hint);
    XSizeHints size{};
    size.flags = PMinSize;
    size.min_width = size.min_height = 16;
    XSetWMNormalHints(d_, icon_, &size);
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d_, icon_, xembedInfo_, xembedInfo_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    // Cairo queries the server's extensions on its first surface for a connection and
    // does not survive that query failing: made now, while the server is known to answer,
    // rather than at the first exposure, which may come as the server goes away.
    cairo_surface_destroy(cairo_xlib_surface_create(d_, icon_, visual_, 1, 1));
    return !trap.failed();
  }

  void dock() {
    if (manager_ == None) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = manager_;
    ev.xclient.message_type = opcode_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(icon_);
    odrix::x11::ErrorTrap trap(d_);
    XSendEvent(d_, manager_, False, NoEventMask, &ev);
    run_.markRunning();
  }

  // Tray hosts that show a title for an embedded icon read the window's name, so the
  // name carries the tooltip too.
  void setTooltipProperties() {
    const auto text = odrix::utf16ToUtf8(odrix::trayTooltipForIcon()).value_or("Nimbrel");
    tooltip_ = text;
    odrix::x11::ErrorTrap trap(d_);
    for (Window w : {icon_, tip_}) {
      if (w == 0) continue;
      XChangeProperty(d_, w, netWmName_, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      XChangeProperty(d_, w, XA_WM_NAME, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    }
    if (tip_ != 0) layoutTooltip();
  }

  void handle(const XEvent& ev) {
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.window == icon_ && ev.xexpose.count == 0) drawIcon();
        if (ev.xexpose.window == tip_ && ev.xexpose.count == 0) drawTooltip();
        break;
      case ConfigureNotify:
        if (ev.xconfigure.window == icon_) {
          width_ = std::max(1, ev.xconfigure.width);
          height_ = std::max(1, ev.xconfigure.height);
          drawIcon();
        }
        break;
      case ReparentNotify:
        // Left on the root window by a host that went away: keep it out of sight until
        // the next host embeds it.
        if (ev.xreparent.window == icon_ && ev.xreparent.parent == root_) {
          odrix::x11::ErrorTrap trap(d_);
          XUnmapWindow(d_, icon_);
        }
        break;
      case DestroyNotify:
        if (ev.xdestroywindow.window == manager_ && manager_ != None) manager_ = None;
        break;
      case ClientMessage:
        // A tray host started (or restarted): dock again, so the icon comes back.
        if (ev.xclient.window == root_ && ev.xclient.message_type == managerAtom_ &&
            static_cast<Atom>(ev.xclient.data.l[1]) == selection_) {
          if (findManager()) dock();
        }
        break;
      case EnterNotify:
        if (ev.xcrossing.window == icon_) tooltipDue_ = Clock::now() + std::chrono::milliseconds(kTooltipDelayMs);
        break;
      case LeaveNotify:
        if (ev.xcrossing.window == icon_) {
          tooltipDue_.reset();
          hideTooltip();
        }
        break;
      case ButtonPress:
        if (ev.xbutton.window != icon_) break;
        tooltipDue_.reset();
        hideTooltip();
        if (ev.xbutton.button == Button1) pressed(ev.xbutton);
        break;
      case ButtonRelease:
        if (ev.xbutton.window != icon_ || !inside(ev.xbutton.x, ev.xbutton.y)) break;
        if (ev.xbutton.button == Button1) odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
        else if (ev.xbutton.button == Button3) openMenu(ev.xbutton.x_root, ev.xbutton.y_root);
        break;
      default:
        break;
    }
  }

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // A second press soon after the first, near it, is a double click; like the shell's,
  // it queues its own command besides one for each release.
  void pressed(const XButtonEvent& b) {
    const bool isDouble = lastPress_ && b.time - lastPressTime_ <= static_cast<Time>(kDoubleClickMs) &&
                          std::abs(b.x_root - lastPressX_) <= kDoubleClickPx &&
                          std::abs(b.y_root - lastPressY_) <= kDoubleClickPx;
    if (isDouble) {
      odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
      lastPress_ = false;
      return;
    }
    lastPress_ = true;
    lastPressTime_ = b.time;
    lastPressX_ = b.x_root;
    lastPressY_ = b.y_root;
  }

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
                                      gWake.drain();
                                      return !run_.current();
                                    }};
    const int chosen = odrix::x11::runPopupMenu(d_, screen_, x, y, items, 0, &wake);
    if (chosen == kMenuShow) odrix::trayQueue().push(ODRIX_TRAY_SHOW_MAIN_WINDOW);
    else if (chosen == kMenuQuit) odrix::trayQueue().push(ODRIX_TRAY_QUIT);
    else if (chosen == kMenuOverlay) odrix::trayQueue().push(ODRIX_TRAY_TOGGLE_OVERLAY);
  }

  void drawIcon() {
    if (icon_ == 0 || lost_) return;
    odrix::x11::ErrorTrap trap(d_);
    if (lost_) return;  // found gone by the trap's round trip
    if (!argb_) XClearWindow(d_, icon_);
    cairo_surface_t* surface = cairo_xlib_surface_create(d_, icon_, visual_, width_, height_);
    cairo_t* cr = cairo_create(surface);
    if (argb_) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // A mouse on a round badge.
    const double s = std::min(width_, height_);
    const double cx = width_ / 2.0, cy = height_ / 2.0;
    cairo_arc(cr, cx, cy, s * 0.46, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.15, 0.55, 0.85);
    cairo_fill(cr);
    const double mw = s * 0.36, mh = s * 0.52, r = mw / 2;
    const double left = cx - mw / 2, top = cy - mh / 2;
    cairo_new_path(cr);
    cairo_arc(cr, left + r, top + r, r, M_PI, 0);
    cairo_arc(cr, left + r, top + mh - r, r, 0, M_PI);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, std::max(1.0, s / 14));
    cairo_stroke(cr);
    cairo_move_to(cr, cx, top + s * 0.05);
    cairo_line_to(cr, cx, top + mh * 0.38);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(d_);
  }

  PangoLayout* makeLayout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Microsoft YaHei UI,Noto Sans CJK SC 10");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, tooltip_.c_str(), static_cast<int>(tooltip_.size()));
    return layout;
  }

  void textSize(int& w, int& h) {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(probe);
    PangoLayout* layout = makeLayout(cr);
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
  }

  void showTooltip() {
    if (icon_ == 0 || tip_ != 0) return;
    Window child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mods = 0;
    Window rootReturn = 0;
    odrix::x11::ErrorTrap trap(d_);
    if (!XQueryPointer(d_, icon_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mods) || !inside(wx, wy)) return;
    tipX_ = rx;
    tipY_ = ry;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(d_, screen_);
    attrs.border_pixel = BlackPixel(d_, screen_);
    attrs.event_mask = ExposureMask;
    tip_ = XCreateWindow(d_, root_, 0, 0, 1, 1, 1, CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &attrs);
    XClassHint hint{const_cast<char*>("nimbrel"), const_cast<char*>("NimbrelTrayTooltip")};
    XSetClassHint(d_, tip_, &hint);
    const Atom type = XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False);
    const Atom tooltipType = XInternAtom(d_, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    XChangeProperty(d_, tip_, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&tooltipType), 1);
    setTooltipProperties();
    XMapRaised(d_, tip_);
  }

  // Below the pointer, or above it near the bottom of the screen, never off screen.
  void layoutTooltip() {
    int tw = 0, th = 0;
    textSize(tw, th);
    tipW_ = tw + 12;
    tipH_ = th + 8;
    const int sw = DisplayWidth(d_, screen_), sh = DisplayHeight(d_, screen_);
    int x = std::clamp(tipX_ - tipW_ / 2, 0, std::max(0, sw - tipW_ - 2));
    int y = tipY_ + 20;
    if (y + tipH_ + 2 > sh) y = std::max(0, tipY_ - 20 - tipH_);
    XMoveResizeWindow(d_, tip_, x, y, static_cast<unsigned>(tipW_), static_cast<unsigned>(tipH_));
    drawTooltip();
  }

  void drawTooltip() {
    if (tip_ == 0 || lost_) return;
    odrix::x11::ErrorTrap trap(d_);
    if (lost_) return;  // found gone by the trap's round trip
    XClearWindow(d_, tip_);
    cairo_surface_t* surface =
        cairo_xlib_surface_create(d_, tip_, DefaultVisual(d_, screen_), tipW_, tipH_);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = makeLayout(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, 6, 4);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(d_);
  }

  void hideTooltip() {
    if (tip_ == 0) return;
    odrix::x11::ErrorTrap trap(d_);
    XDestroyWindow(d_, tip_);
    tip_ = 0;
  }

  const odrix::RunToken& run_;
  Display* d_;
  std::atomic<bool> lost_{false};
  int screen_;
  Window root_ = 0;
  Window manager_ = None;
  Window icon_ = 0;
  Window tip_ = 0;
  Visual* visual_ = nullptr;
  Colormap colormap_ = 0;
  bool argb_ = false;
  int width_ = 22, height_ = 22;
  Atom selection_, opcode_, managerAtom_, xembedInfo_, utf8_, netWmName_;
  std::string tooltip_;
  std::optional<Clock::time_point> tooltipDue_;
  int tipX_ = 0, tipY_ = 0, tipW_ = 1, tipH_ = 1;
  bool lastPress_ = false;
  Time lastPressTime_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
};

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
    lost = icon.lost();
  }
  if (!lost) XCloseDisplay(d);  // a lost connection's Display is left alone
}

void wakeTray() { gWake.wake(); }

void tooltipChanged() {
  gTooltipChanged.store(true);
  gWake.wake();
}

constexpr odrix::TrayBackend kBackend{&runTray, &wakeTray, &tooltipChanged};

[[maybe_unused]] const bool kInstalled = odrix::trayBackendSlot.install(&kBackend);

}  // namespace

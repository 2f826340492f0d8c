/*
 * Shows a modal menu on X11 and returns the chosen item's id, or 0 when nothing was chosen.
 * Geometry is computed once, in root coordinates, and the same layout then drives window
 * placement, painting and hit testing, so items must stay unchanged while the menu is open. The
 * event loop passes the menu window's input to a small state object, which answers with the row to
 * highlight and records the outcome; a changed row triggers a full repaint. Events for other
 * windows on the connection are set aside and put back on the queue at the end.
 */
#include "x11/popup_menu.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "text.h"

namespace odrix::x11 {
namespace {

constexpr int kRowHeight = 30;
constexpr int kSeparatorHeight = 9;
constexpr int kPadding = 4;    // above the first and below the last row
constexpr int kTextLeft = 32;  // room for the check mark
constexpr int kTextRight = 28;
constexpr int kMinWidth = 150;
constexpr int kFontPixels = 13;
constexpr const char* kFontFamilies = "Microsoft YaHei UI,Noto Sans CJK SC";

struct Rgb {
  double r, g, b;
};
// Splits 0xRRGGBB into the 0 to 1 channels cairo takes; 0xC8C8C8 gives 200 / 255, about 0.78, for
// each channel.
constexpr Rgb rgb(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
constexpr Rgb kBackground = rgb(0xFFFFFF);
constexpr Rgb kBorder = rgb(0xC8C8C8);
constexpr Rgb kHover = rgb(0xE5EEFA);
constexpr Rgb kText = rgb(0x1E1E1E);
constexpr Rgb kSeparator = rgb(0xE0E0E0);

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The caller owns the returned description and must free it. Measuring and painting both take
// their font from here, so the measured width fits the text that is drawn. The absolute size is in
// device units, 13 * PANGO_SCALE for 13 pixels, and so does not vary with the DPI setting.
PangoFontDescription* menuFont() {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFontFamilies);
  pango_font_description_set_absolute_size(font, kFontPixels * PANGO_SCALE);
  return font;
}

// Text that cannot be converted becomes an empty label, so its row still appears and keeps its
// index.
std::string utf8(const std::u16string& text) { return utf16ToUtf8(text).value_or(""); }

// Width in pixels of the widest label, or 0 when there are only separators. Measuring needs a
// cairo context but draws nothing, so a 1x1 image surface is enough and no window has to exist
// yet.
int textWidth(const std::vector<MenuItem>& items) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = menuFont();
  pango_layout_set_font_description(layout, font);
  int widest = 0;
  for (const MenuItem& item : items) {
    if (item.separator) continue;
    const std::string text = utf8(item.text);
    pango_layout_set_text(layout, text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    widest = std::max(widest, w);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return widest;
}

// The monitor holding the point, or the whole screen when XRandR knows none.
MenuRect monitorAt(Display* dpy, int screen, int x, int y) {
  MenuRect area{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(dpy, RootWindow(dpy, screen), True, &count);
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    // The right and bottom edges are exclusive, so with monitors at 0 and 1920, x = 1920 belongs
    // to the second one only.
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) {
      area = {m.x, m.y, m.width, m.height};
      break;
    }
  }
  if (monitors) XRRFreeMonitors(monitors);
  return area;
}

// Id 0 also means "dismissed" in the menu's result, so an item with that id is drawn but cannot be
// hovered or chosen.
bool selectable(const MenuItem& item) { return !item.separator && item.id != 0; }

// The row under a point in menu coordinates, or -1.
int rowAt(const MenuLayout& layout, int x, int y) {
  for (size_t i = 0; i < layout.rows.size(); ++i) {
    const MenuRect& r = layout.rows[i];
    // Rows are stored in root coordinates while events and drawing use the window's own, hence the
    // subtraction of the menu's origin. Points in the padding or on the border match no row.
    const int rx = r.x - layout.menu.x, ry = r.y - layout.menu.y;
    if (x >= rx && x < rx + r.width && y >= ry && y < ry + r.height) return static_cast<int>(i);
  }
  return -1;
}

void drawCheck(cairo_t* cr, double x, double y) {
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x + 3.5, y + 3.5);
  cairo_line_to(cr, x + 10, y - 4);
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
}

void paint(Display* dpy, Window win, Visual* visual, const MenuLayout& layout,
           const std::vector<MenuItem>& items, int hover) {
  const int w = layout.menu.width, h = layout.menu.height;
  cairo_surface_t* surface = cairo_xlib_surface_create(dpy, win, visual, w, h);
  cairo_t* cr = cairo_create(surface);
  // Everything is drawn into an off-screen group and copied to the window in one step, so a
  // repaint on hover does not flicker through the cleared background.
  cairo_push_group(cr);
  setColour(cr, kBackground);
  cairo_paint(cr);
  setColour(cr, kBorder);
  cairo_set_line_width(cr, 1);
  // A one-pixel line is centred on its path, so the half-pixel offset makes it cover exactly the
  // outermost pixels instead of blurring across two.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);

  PangoLayout* text = pango_cairo_create_layout(cr);
  PangoFontDescription* font = menuFont();
  pango_layout_set_font_description(text, font);
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuRect& r = layout.rows[i];
    const int ry = r.y - layout.menu.y, rx = r.x - layout.menu.x;
    if (items[i].separator) {
      setColour(cr, kSeparator);
      // Integer division gives 9 / 2 = 4, which leaves four pixels above and four below the
      // one-pixel line.
      cairo_rectangle(cr, rx + 8, ry + kSeparatorHeight / 2, r.width - 16, 1);
      cairo_fill(cr);
      continue;
    }
    if (static_cast<int>(i) == hover) {
      setColour(cr, kHover);
      cairo_rectangle(cr, rx, ry, r.width, r.height);
      cairo_fill(cr);
    }
    setColour(cr, kText);
    if (items[i].checked) drawCheck(cr, rx + 11, ry + r.height / 2.0);
    const std::string label = utf8(items[i].text);
    pango_layout_set_text(text, label.c_str(), -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(text, &tw, &th);
    cairo_move_to(cr, rx + kTextLeft, ry + (r.height - th) / 2);
    pango_cairo_show_layout(cr, text);
  }
  pango_font_description_free(font);
  g_object_unref(text);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  XFlush(dpy);
}

// Steps from a row in direction 1 or -1, wrapping at the ends and skipping rows that cannot be
// chosen. Adding n keeps the remainder non-negative: from 0 with step -1 and n = 5, (0 - 1 + 5) %
// 5 = 4. After n tries it has come back to the start, so a sole selectable row finds itself, and
// -1 means there is none.
int nextSelectable(const std::vector<MenuItem>& items, int from, int step) {
  const int n = static_cast<int>(items.size());
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i = (i + step + n) % n;
    if (selectable(items[i])) return i;
  }
  return -1;
}

// A grab can fail for a moment while another client still holds the pointer (the button
// that opened the menu); retry briefly, then run without it.
template <typename Grab>
bool grabWithRetry(Grab grab) {
  // Gives up after 30 tries 10 ms apart, so a grab that keeps failing holds up the menu for about
  // 300 ms.
  for (int i = 0; i < 30; ++i) {
    if (grab() == GrabSuccess) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

MenuLayout popupMenuLayout(Display* dpy, int screen, int x, int y,
                           const std::vector<MenuItem>& items) {
  MenuLayout layout;
  // Three items and one separator give 2 * 4 + 3 * 30 + 9 = 107 pixels.
  int height = 2 * kPadding;
  for (const MenuItem& item : items) height += item.separator ? kSeparatorHeight : kRowHeight;
  const int width = std::max(kMinWidth, kTextLeft + textWidth(items) + kTextRight);

  const MenuRect area = monitorAt(dpy, screen, x, y);
  int left = x, top = y;
  // On a monitor spanning 0 to 1920, a 180-pixel menu opened at x = 1850 would end at 2030, so it
  // flips to 1670 and its right edge meets the pointer.
  if (left + width > area.x + area.width) left = x - width;
  if (top + height > area.y + area.height) top = y - height;
  // A flip can overshoot the opposite edge, so the position is clamped to the monitor. The inner
  // max keeps the upper bound from falling below the lower one, which std::clamp requires; a menu
  // larger than the monitor is then pinned to its left or top edge.
  left = std::clamp(left, area.x, std::max(area.x, area.x + area.width - width));
  top = std::clamp(top, area.y, std::max(area.y, area.y + area.height - height));
  layout.menu = {left, top, width, height};

  int rowTop = top + kPadding;
  for (const MenuItem& item : items) {
    const int h = item.separator ? kSeparatorHeight : kRowHeight;
    // Inset by one pixel on each side so that the hover fill does not paint over the border.
    layout.rows.push_back({left + 1, rowTop, width - 2, h});
    rowTop += h;
  }
  return layout;
}

namespace {

// The menu's own window: override-redirect, typed as a popup menu, mapped on top.
Window openMenuWindow(Display* dpy, int screen, const MenuRect& at) {
  XSetWindowAttributes attrs{};
  // Override-redirect keeps the window manager from intercepting the map request, so the window
  // can be viewable when the grabs are tried; X refuses a grab on a window that is not.
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.background_pixel = WhitePixel(dpy, screen);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     LeaveWindowMask | KeyPressMask;
  const Window win = XCreateWindow(
      dpy, RootWindow(dpy, screen), at.x, at.y, at.width, at.height, 0, CopyFromParent, InputOutput,
      CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attrs);
  const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  const Atom popup = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  XChangeProperty(dpy, win, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&popup), 1);
  XMapRaised(dpy, win);
  XSync(dpy, False);
  return win;
}

// What the open menu knows between events: the row under the pointer or the keys, and
// whether it is done and with which item.
struct MenuRun {
  const MenuLayout& layout;
  const std::vector<MenuItem>& items;
  // Either -1 or the index of a selectable row, since its values come from selectableRowAt and
  // nextSelectable. Enter relies on this when it reads the item's id without checking it.
  int hover = -1;
  // A release chooses an item only after the menu saw a press or a move, so the release
  // of the click that opened the menu chooses nothing.
  bool armed = false;
  int result = 0;
  bool done = false;

  int selectableRowAt(int x, int y) const {
    const int row = rowAt(layout, x, y);
    return (row >= 0 && selectable(items[row])) ? row : -1;
  }

  // Takes one event of the menu's window; returns the row to show hovered.
  int handle(XEvent& ev) {
    switch (ev.type) {
      case MotionNotify:
        armed = true;
        return selectableRowAt(ev.xmotion.x, ev.xmotion.y);
      case LeaveNotify:
        return -1;
      case ButtonPress: {
        // While the pointer is grabbed, presses elsewhere on the screen are reported here too,
        // relative to the menu, so coordinates can be negative or beyond its size. A press on a
        // separator or the padding is inside and leaves the menu open.
        const bool inside = ev.xbutton.x >= 0 && ev.xbutton.y >= 0 &&
                            ev.xbutton.x < layout.menu.width && ev.xbutton.y < layout.menu.height;
        if (!inside) {
          done = true;
          return hover;
        }
        armed = true;
        return selectableRowAt(ev.xbutton.x, ev.xbutton.y);
      }
      case ButtonRelease: {
        // The row under the release counts, not the one pressed, so press, drag and release works;
        // releasing where there is no selectable row keeps the menu open.
        const int row = selectableRowAt(ev.xbutton.x, ev.xbutton.y);
        if (armed && row >= 0) {
          result = items[row].id;
          done = true;
        }
        return hover;
      }
      case KeyPress: {
        const KeySym sym = XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Escape) {
          done = true;
        } else if (sym == XK_Down) {
          // With nothing hovered, Down starts from -1 and so tries row 0 first, while Up starts
          // from 0 and wraps to the last row.
          return nextSelectable(items, hover < 0 ? -1 : hover, 1);
        } else if (sym == XK_Up) {
          return nextSelectable(items, hover < 0 ? 0 : hover, -1);
        } else if ((sym == XK_Return || sym == XK_KP_Enter) && hover >= 0) {
          result = items[hover].id;
          done = true;
        }
        return hover;
      }
      default:
        return hover;
    }
  }
};

}  // namespace

int runPopupMenu(Display* dpy, int screen, int x, int y, const std::vector<MenuItem>& items,
                 int timeoutMs, const MenuWake* wake) {
  if (!dpy || items.empty()) return 0;
  const bool watchWake = wake != nullptr && wake->fd >= 0 && wake->handle;
  // A quit asked for just before the menu opened.
  if (watchWake && wake->handle()) return 0;
  const MenuLayout layout = popupMenuLayout(dpy, screen, x, y, items);
  Visual* visual = DefaultVisual(dpy, screen);
  const Window win = openMenuWindow(dpy, screen, layout.menu);

  const unsigned pointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  const bool pointerGrabbed = grabWithRetry([&] {
    return XGrabPointer(dpy, win, False, pointerMask, GrabModeAsync, GrabModeAsync, None, None,
                        CurrentTime);
  });
  const bool keyboardGrabbed = grabWithRetry(
      [&] { return XGrabKeyboard(dpy, win, False, GrabModeAsync, GrabModeAsync, CurrentTime); });

  using Clock = std::chrono::steady_clock;
  // Fixed once, after the grabs: retries do not use up the time, and later input does not extend
  // it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  MenuRun run{layout, items};
  std::vector<XEvent> others;  // events of the caller's own windows, handed back afterwards
  paint(dpy, win, visual, layout, items, run.hover);

  while (!run.done) {
    // Xlib may already have read events into its own queue, where poll cannot see them, so poll is
    // used only once that queue is empty. XPending also flushes pending requests, such as the last
    // repaint, before the wait.
    if (XPending(dpy) == 0) {
      int wait = -1;
      if (timeoutMs > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        wait = static_cast<int>(left);
      }
      // poll ignores a negative descriptor, so without a wake source the second entry never
      // reports anything.
      pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {watchWake ? wake->fd : -1, POLLIN, 0}};
      if (poll(fds, 2, wait) < 0 && errno != EINTR) break;
      if (fds[0].revents & (POLLERR | POLLHUP)) break;
      // When the handler returns false, the wake-up was only for other work and the menu stays
      // open.
      if ((fds[1].revents & POLLIN) && wake->handle()) break;
      // A wake-up, a signal or the timeout can end the wait with no X event, and XNextEvent would
      // then block past the deadline and be deaf to the wake descriptor.
      if (XPending(dpy) == 0) continue;
    }
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.xany.window != win) {
      others.push_back(ev);
      continue;
    }
    if (ev.type == Expose) {
      // A count above zero means more exposures follow; since each paint covers the whole window,
      // only the last one needs it.
      if (ev.xexpose.count == 0) paint(dpy, win, visual, layout, items, run.hover);
      continue;
    }
    const int hover = run.handle(ev);
    if (!run.done && hover != run.hover) {
      run.hover = hover;
      paint(dpy, win, visual, layout, items, run.hover);
    }
  }

  if (pointerGrabbed) XUngrabPointer(dpy, CurrentTime);
  if (keyboardGrabbed) XUngrabKeyboard(dpy, CurrentTime);
  XDestroyWindow(dpy, win);
  XSync(dpy, False);
  // XPutBackEvent pushes onto the head of the queue, so going backwards restores the order: for A,
  // B, C it pushes C, B, A and the caller reads A first.
  for (auto it = others.rbegin(); it != others.rend(); ++it) XPutBackEvent(dpy, &*it);
  return run.result;
}

}  // namespace odrix::x11

// A small modal popup menu of our own for X11 (the tray icon and the overlay capsule use
// it): an override-redirect window drawn with cairo/pango that grabs the pointer and the
// keyboard while it is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Xlib's own declaration, without pulling its macros into every includer.
typedef struct _XDisplay Display;

namespace odrix::x11 {

struct MenuItem {
  int id = 0;
  std::u16string text;
  bool checked = false;
  bool separator = false;
};

// The owning thread's wake-up while its menu is open: `fd` (non-blocking) becomes
// readable when callers want the thread; `handle` then drains it, does what the thread
// must not leave waiting, and returns true when the thread is asked to end, which
// dismisses the menu.
struct MenuWake {
  int fd = -1;
  std::function<bool()> handle;
};

// Shows a popup menu at root coordinates (x, y) on `dpy` (the calling thread's own
// connection) and runs it modally until an item is chosen (returns its id) or the menu
// is dismissed (returns 0): click outside, Escape, `timeoutMs` of no choice when > 0, or
// the owner's quit request through `wake`.
int runPopupMenu(Display* dpy, int screen, int x, int y, const std::vector<MenuItem>& items,
                 int timeoutMs = 0, const MenuWake* wake = nullptr);

// Where runPopupMenu places the menu and each of its rows, in root coordinates, for the
// same arguments: the menu opens with its top-left at (x, y) and flips left or up where
// it would leave the monitor holding that point.
struct MenuRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
struct MenuLayout {
  MenuRect menu;
  std::vector<MenuRect> rows;  // one per item, in order, separators included
};
MenuLayout popupMenuLayout(Display* dpy, int screen, int x, int y,
                           const std::vector<MenuItem>& items);

}  // namespace odrix::x11

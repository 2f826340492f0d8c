// A small modal popup menu of our own for X11 (the tray icon and the overlay capsule use
// it): an override-redirect window drawn with cairo/pango that grabs the pointer and the
// keyboard while it is open.
#pragma once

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

// Shows a popup menu at root coordinates (x, y) on `dpy` (the calling thread's own
// connection) and runs it modally until an item is chosen (returns its id) or the menu
// is dismissed (returns 0): click outside, Escape, or `timeoutMs` of no choice when > 0.
int runPopupMenu(Display* dpy, int screen, int x, int y, const std::vector<MenuItem>& items,
                 int timeoutMs = 0);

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

#include "x11/overlay_surroundings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "x11/xdg_config.h"

namespace odrix::x11 {

using overlay::Point;
using overlay::Rect;

namespace {

std::optional<std::string> positionFile() {
  const auto home = configHome();
  if (!home) return std::nullopt;
  return *home + "/Nimbrel/overlay_position";
}

Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return a;  // no usable work area: the monitor
  return r;
}

}  // namespace

// --- the saved position ---------------------------------------------------------------

std::optional<Point> readSavedOverlayPosition() {
  const auto path = positionFile();
  if (!path) return std::nullopt;
  FILE* f = std::fopen(path->c_str(), "rb");
  if (!f) return std::nullopt;
  char buf[64];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n == sizeof buf) return std::nullopt;  // far too long for two numbers
  return overlay::parsePosition(std::string_view(buf, n));
}

void saveOverlayPosition(Point p) {
  const auto path = positionFile();
  if (!path || !makeFolders(path->substr(0, path->rfind('/')), 0700)) return;
  writeFileAtomically(*path, overlay::formatPosition(p), 0600);
}

// --- screens ------------------------------------------------------------------------------

Screens readScreens(Display* dpy, int screen) {
  const Window root = RootWindow(dpy, screen);
  Screens s;
  int count = 0;
  if (XRRMonitorInfo* m = XRRGetMonitors(dpy, root, True, &count)) {
    for (int i = 0; i < count; ++i) {
      s.monitors.push_back({m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height});
      if (m[i].primary) s.primary = static_cast<size_t>(i);
    }
    XRRFreeMonitors(m);
  }
  if (s.monitors.empty())
    s.monitors.push_back({0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)});

  // The desktop's work area (panels left out), when the window manager publishes one.
  std::optional<Rect> work;
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", False);
  if (XGetWindowProperty(dpy, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) == Success &&
      data && format == 32 && items >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    work = Rect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                static_cast<int>(v[1] + v[3])};
  }
  if (data) XFree(data);
  for (const Rect& m : s.monitors) s.workAreas.push_back(work ? intersect(m, *work) : m);
  return s;
}

int desktopDpi(Display* dpy) {
  const char* resources = XResourceManagerString(dpy);
  if (!resources) return 96;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  int dpi = 96;
  char* type = nullptr;
  XrmValue value;
  if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
    const double d = std::atof(value.addr);
    if (d >= 24 && d <= 960) dpi = static_cast<int>(d + 0.5);
  }
  if (db) XrmDestroyDatabase(db);
  return dpi;
}

}  // namespace odrix::x11

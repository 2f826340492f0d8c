// The overlay capsule's surroundings on X11: where the user left it (a small file in the
// XDG config home) and the desktop it sits on (monitors, their work areas, the DPI).
#pragma once

#include <optional>
#include <vector>

#include "overlay_rules.h"

// Xlib's own declaration, without pulling its macros into every includer.
typedef struct _XDisplay Display;

namespace odrix::x11 {

// The position saved by the last drag, when there is one and it reads.
std::optional<overlay::Point> readSavedOverlayPosition();
// Keeps the position for the next start; a failure is left unsaid.
void saveOverlayPosition(overlay::Point p);

struct Screens {
  std::vector<overlay::Rect> monitors;
  std::vector<overlay::Rect> workAreas;  // one per monitor
  size_t primary = 0;
};

// The monitors (the whole screen when XRandR knows none), each with the part of the
// desktop's work area on it.
Screens readScreens(Display* dpy, int screen);

// The DPI the desktop asks for (Xft.dpi), 96 when it names none.
int desktopDpi(Display* dpy);

}  // namespace odrix::x11

// Reading single-value window properties.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace odrix::x11 {

// The first 32-bit item of a window's property of the given type, or none.
std::optional<unsigned long> readProperty32(Display* d, Window w, Atom property, Atom type);

}  // namespace odrix::x11

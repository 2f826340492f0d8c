/*
 * Reads one 32-bit window property value, giving none unless the reply matches in type and format.
 */
#include "x11_property.h"

namespace odrix::x11 {

std::optional<unsigned long> readProperty32(Display* d, Window w, Atom property, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  // A property of another type still returns Success, with no items, hence the further checks.
  if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      actual == type && format == 32 && count >= 1)
    value = *reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
  if (data) XFree(data);
  return value;
}

}  // namespace odrix::x11

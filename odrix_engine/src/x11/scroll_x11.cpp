#include "scroll_x11.h"

#include <cmath>

namespace odrix::x11 {

int16_t wheelDataOfScroll(double motion, double increment, bool vertical) {
  if (!(std::fabs(increment) > 0) || !std::isfinite(motion)) return 0;
  // The increment's sign is the axis's sense, as the server's button emulation reads it.
  double delta = std::round(motion / increment * 120.0);
  if (vertical) delta = -delta;
  if (delta > INT16_MAX) delta = INT16_MAX;
  if (delta < INT16_MIN) delta = INT16_MIN;
  return static_cast<int16_t>(delta);
}

}  // namespace odrix::x11

// Smooth-scrolling axes to wheel data: the server reports a modern wheel as motion of a
// scroll axis, one increment per notch, and sends the wheel buttons only as emulation.
#pragma once

#include <cstdint>

namespace odrix::x11 {

// The signed wheel delta (120 per notch, positive up or right) of a scroll axis's motion.
// A notch moves the axis by one increment, down or right; 0 for a zero increment.
int16_t wheelDataOfScroll(double motion, double increment, bool vertical);

}  // namespace odrix::x11

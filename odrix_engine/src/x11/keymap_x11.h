// X key codes to Windows virtual-key codes, so that key labels read the same on both
// systems.
#pragma once

#include <cstdint>

namespace odrix::x11 {

// The virtual-key code of a key symbol (level 0 of the key), 0 when it has none.
int32_t keysymToVk(unsigned long keysym);
// The virtual-key code of an evdev key code (X key code − 8) on a US layout, 0 when none:
// the fallback for symbols outside the Latin set (a Cyrillic layout, for one).
int32_t evdevToVk(uint32_t code);

}  // namespace odrix::x11

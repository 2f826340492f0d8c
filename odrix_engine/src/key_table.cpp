/*
 * Counts presses in an array indexed by key code and lists the codes that have been pressed.
 */
#include "key_table.h"

#include <algorithm>

namespace odrix {

bool KeyTable::press(int32_t vkey) {
  if (vkey < 1 || vkey > kMaxCode) return false;
  // Tests the count before the increment, so only a code's first press since a clear raises
  // _distinct, which entries() uses to reserve its space.
  if (_counts[vkey]++ == 0) ++_distinct;
  return true;
}

void KeyTable::clear() {
  _counts.fill(0);
  _distinct = 0;
}

std::vector<KeyCount> KeyTable::entries() const {
  std::vector<KeyCount> out;
  out.reserve(static_cast<size_t>(_distinct));
  for (int32_t code = 1; code <= kMaxCode; ++code)
    if (_counts[code] != 0) out.push_back({code, _counts[code]});
  return out;
}

void sortByCountDescending(std::vector<KeyCount>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const KeyCount& a, const KeyCount& b) { return a.count > b.count; });
}

}  // namespace odrix

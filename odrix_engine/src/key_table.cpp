#include "key_table.h"

#include <algorithm>

namespace odrix {

bool KeyTable::press(int32_t vkey) {
  if (vkey < 1 || vkey > kMaxCode) return false;
  if (counts_[vkey]++ == 0) ++distinct_;
  return true;
}

void KeyTable::clear() {
  counts_.fill(0);
  distinct_ = 0;
}

std::vector<KeyCount> KeyTable::entries() const {
  std::vector<KeyCount> out;
  out.reserve(static_cast<size_t>(distinct_));
  for (int32_t code = 1; code <= kMaxCode; ++code)
    if (counts_[code] != 0) out.push_back({code, counts_[code]});
  return out;
}

void sortByCountDescending(std::vector<KeyCount>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const KeyCount& a, const KeyCount& b) { return a.count > b.count; });
}

}  // namespace odrix

// Presses per Windows virtual-key code (1 … 255). A fixed array keeps a key press free of
// allocation; the table is ordered by code by construction.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace odrix {

struct KeyCount {
  int32_t vkey;
  uint64_t count;
};

class KeyTable {
 public:
  static constexpr int32_t kMaxCode = 255;

  // Adds one press; codes outside 1 … 255 are ignored. True when counted.
  bool press(int32_t vkey);
  void clear();
  // Number of distinct codes pressed at least once.
  int32_t size() const { return _distinct; }
  // Every entry, ascending by code.
  std::vector<KeyCount> entries() const;

 private:
  std::array<uint64_t, kMaxCode + 1> _counts{};
  int32_t _distinct = 0;
};

// Sorts a copy by count, largest first (equal counts keep ascending code order).
void sortByCountDescending(std::vector<KeyCount>& entries);

}  // namespace odrix

// Sums of stored counters stop at the type's limits: a count read from a file may already
// sit at the maximum, and a wrapped sum would turn a total negative (signed overflow is
// undefined behaviour besides).
#pragma once

#include <cstdint>
#include <limits>

inline int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

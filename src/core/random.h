#pragma once

#include <cstdint>
#include <deque>

namespace skarrow {

// The game's pseudo-random numbers, 0 to 32767. Seeded from the clock when a
// 'pede starts; tests queue the numbers they want in `fixed`.
struct Random {
  uint32_t state = 1;
  std::deque<int> fixed;

  void Seed(uint32_t seed) { state = seed; }
  int Next() {
    if (!fixed.empty()) {
      int value = fixed.front();
      fixed.pop_front();
      return value;
    }
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

}  // namespace skarrow

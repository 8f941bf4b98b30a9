#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The game's pseudo-random numbers, 0 to 32767. Seeded from the clock when a
// 'pede starts.
struct Random {
  uint32_t state = 1;

  void Seed(uint32_t seed) { state = seed; }
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// The number every random choice of the game takes: door.random's next one,
// unless the platform hands one in (Platform::ScriptedRandom, for tests).
int NextRandom(Door& door);

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The clock readings of the caller's time, in whole seconds.
struct TimeState {
  int32_t currentTime = 0;
  int32_t minuteClock = 0;
  int32_t lastInputTime = 0;
  int16_t doorMinutes = 0;
  bool warnedAtFive = false;
};

// Counts the caller's minutes and ends the visit at the time limit or after
// three minutes without a key. May not return.
void CheckTime(Door& door);

}  // namespace skarrow

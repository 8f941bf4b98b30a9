#pragma once

#include <cstdint>

namespace skarrow {

// The clock readings of the caller's time, in whole seconds.
struct TimeState {
  int32_t currentTime = 0;
  int32_t minuteClock = 0;
  int32_t lastInputTime = 0;
  int16_t doorMinutes = 0;
  bool warnedAtFive = false;
};

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

// The step of a DirectionCode (keypad digit) as (column step, row step).
struct Step {
  int dx = 0;
  int dy = 0;
};
Step DirectionStep(uint8_t direction);

}  // namespace skarrow

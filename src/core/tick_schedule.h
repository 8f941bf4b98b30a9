#pragma once

#include <cstdint>

namespace skarrow {

// When the room's ticks are due, on the platform's clock (ClockMs): each
// tick's moment is the last one's plus its period, so the time a tick's work,
// its output and the wake-up take does not add up from tick to tick.
struct TickSchedule {
  int64_t dueMs = 0;     // the moment the last tick was due
  bool running = false;  // false: the next tick begins a schedule of its own
};

}  // namespace skarrow

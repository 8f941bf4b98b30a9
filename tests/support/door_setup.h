#pragma once

#include "core/door.h"

namespace skarrow {

// Sets the caller's time as start-up does: every clock reading taken now,
// so CheckTime counts nothing and the inactivity limit starts afresh.
inline void StartClock(Door& door) {
  const int32_t now = door.platform.Now();
  door.time.currentTime = now;
  door.time.minuteClock = now;
  door.time.lastInputTime = now;
}

}  // namespace skarrow

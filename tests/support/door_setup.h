#pragma once

#include <string>
#include <utility>

#include "core/door.h"
#include "core/caller_info.h"

namespace skarrow {

// Sets the caller's time as start-up does: every clock reading taken now,
// so CheckTime counts nothing and the inactivity limit starts afresh.
inline void StartClock(Door& door) {
  const int32_t now = door.platform.Now();
  door.time.currentTime = now;
  door.time.minuteClock = now;
  door.time.lastInputTime = now;
}

// Makes the door's visit a local one, as start-up leaves it for a sysop who
// plays at the console: the caller `name`, LOCAL mode, the clock started now.
inline void SetUpLocalCaller(Door& door, std::string name = "Local user") {
  door.caller.name = std::move(name);
  door.caller.doorMode = kLocal;
  StartClock(door);
}

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The per-tick rules of events and walls (the doors' are in world/doors.h),
// and the triggers' contact.
void StepEvents(Door& door);
void StepWalls(Door& door);
void FireTrigger(Door& door, int number, int x, int y, bool fromPlayer);
// A wall sign onto a cell; a solid sign over the player's 'pede cuts it.
void PutWallSign(Door& door, uint8_t character, int x, int y);

}  // namespace skarrow

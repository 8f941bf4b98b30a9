#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The per-tick rules of doors, events and walls, and the triggers' contact.
void StepDoors(Door& door);
void StepEvents(Door& door);
void StepWalls(Door& door);
void FireTrigger(Door& door, int number, int x, int y, bool fromPlayer);
// The door's current sign on every cell tagged with its digit.
void ShowDoor(Door& door, int number);
// A wall sign onto a cell; a solid sign over the player's 'pede cuts it.
void PutWallSign(Door& door, uint8_t character, int x, int y);

}  // namespace skarrow

// Placeholder until this part is written.
#include "engine/room_items.h"
#include "control/door.h"
namespace skarrow {
void StepDoors(Door&) {}
void StepEvents(Door&) {}
void StepWalls(Door&) {}
void FireTrigger(Door&, int, int, int, bool) {}
void ShowDoor(Door&, int) {}
void PutWallSign(Door&, uint8_t, int, int) {}
}  // namespace skarrow

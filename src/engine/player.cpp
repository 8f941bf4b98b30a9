// Placeholder until this part is written.
#include "engine/player.h"
#include "control/door.h"
namespace skarrow {
Step DirectionStep(uint8_t) { return {}; }
void GrowPlayerPede(Door&, int) {}
RoomEnd CutPlayerPede(Door&, int, int) { return RoomEnd::Playing; }
void DrawPlayerHead(Door&) {}
}  // namespace skarrow

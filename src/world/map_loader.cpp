// Placeholder until this part is written.
#include "world/map_loader.h"
#include "control/door.h"
namespace skarrow {
bool LoadMap(Door&) { return false; }
uint8_t DirectionWord(std::string_view) { return 8; }
}  // namespace skarrow

// Placeholder until this part is written.
#include "control/game.h"
#include "control/door.h"
#include "control/exit.h"
namespace skarrow {
void RunTitleMenu(Door& door) { ExitDoor(door); }
}  // namespace skarrow

// Placeholder until this part is written.
#include "control/game.h"
#include "control/door.h"
namespace skarrow {
void PlayGame(Door&) {}
}  // namespace skarrow

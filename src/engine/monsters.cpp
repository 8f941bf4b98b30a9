// Placeholder until this part is written.
#include "engine/monsters.h"
#include "control/door.h"
namespace skarrow {
void StepMonsters(Door&) {}
void CutMonster(Door&, int, int, int) {}
void KillMonster(Door&, int) {}
}  // namespace skarrow

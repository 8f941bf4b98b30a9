#pragma once

namespace skarrow {

struct Door;

// Moves monsters u to z in order.
void StepMonsters(Door& door);
// Removes the monster's segments from its tail up to the one at (x, y).
void CutMonster(Door& door, int number, int x, int y);
// Removes the monster, applies its flag change and gives its reward.
void KillMonster(Door& door, int number);

}  // namespace skarrow

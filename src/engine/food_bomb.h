#pragma once

#include <cstdint>
#include <optional>

#include "core/food_and_bomb.h"

namespace skarrow {

struct Door;

// Empties the food table and the bomb trail (entering a room).
void EmptyFoodAndTrail(Door& door);
// Ages the food items, then perhaps places a new one.
void AgeAndPlaceFood(Door& door);
// Frees the first food slot at (x, y) and gives its ticksLeft; nothing when
// no slot lies there.
std::optional<int16_t> TakeFoodAt(Door& door, int x, int y);
// The space key: leaves the body behind as a bomb trail (length 20 and more).
void DropBomb(Door& door);
// Burns the fuse one cell further; the blast when it reaches the trail's end.
void BurnFuse(Door& door);

}  // namespace skarrow

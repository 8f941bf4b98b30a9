// Placeholder until this part is written.
#include "engine/food_bomb.h"
#include "control/door.h"
namespace skarrow {
void EmptyFoodAndTrail(Door&) {}
void AgeAndPlaceFood(Door&) {}
std::optional<int16_t> TakeFoodAt(Door&, int, int) { return std::nullopt; }
void DropBomb(Door&) {}
void BurnFuse(Door&) {}
}  // namespace skarrow

#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace skarrow {

struct Door;

struct FoodItem {
  int16_t x = 0;
  int16_t y = 0;
  int16_t ticksLeft = 0;  // 0 marks a free slot
};

struct TrailCell {
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t savedMap = ' ';
};

// The room's food and the bomb trail, emptied whenever a room is entered.
struct FoodAndBomb {
  std::array<FoodItem, 10> food{};
  std::array<TrailCell, 50> trail{};
  uint8_t fuse = 50;
  uint8_t trailLength = 0;
};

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

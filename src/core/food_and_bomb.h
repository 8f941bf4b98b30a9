#pragma once

#include <array>
#include <cstdint>

#include "core/player_pede.h"

namespace skarrow {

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
  // Entry i is what was segment i of the player's body when the bomb was
  // dropped; the head drops nothing.
  std::array<TrailCell, kPlayerHead> trail{};
  uint8_t fuse = kPlayerHead;  // the trail entry it burns next; it burns below kPlayerNeck
  uint8_t trailLength = 0;
};

}  // namespace skarrow

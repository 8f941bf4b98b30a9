#pragma once

#include <array>
#include <cstdint>

namespace skarrow {

enum class RoomEnd : uint8_t { Playing = 0, DoorTaken = 1, Crashed = 2, Eaten = 3 };

// The state of the game in progress.
struct GameState {
  uint16_t score = 0;
  int16_t sparePedes = 2;
  int16_t room = 1;
  int16_t highestRoom = 0;
  int16_t previousRoom = 0;
  // Points earned in each room, index room - 1. Never cleared as a whole.
  std::array<uint16_t, 100> roomScore{};
  int16_t speed = 8;
  RoomEnd roomEnd = RoomEnd::Playing;
};

}  // namespace skarrow

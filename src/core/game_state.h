#pragma once

#include <array>
#include <cstddef>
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
  // Rooms above 100 (a door may name rooms up to 255) have no roomScore entry:
  // they count their points here, and the slot is cleared each time such a
  // room is entered, so they start from 0 at every visit.
  uint16_t spareRoomScore = 0;
  int16_t speed = 8;
  RoomEnd roomEnd = RoomEnd::Playing;

  // The points earned in the current room: its roomScore entry, or the spare
  // slot for a room outside 1..100. Everything that reads or adds per-room
  // points goes through this, so nothing indexes outside roomScore.
  uint16_t& CurrentRoomScore() {
    return room >= 1 && room <= 100 ? roomScore[static_cast<std::size_t>(room - 1)] : spareRoomScore;
  }
  // Points earned in the room: to the game's score and the room's own, both
  // wrapping at 65536.
  void AddPoints(int points) {
    score = static_cast<uint16_t>(score + points);
    CurrentRoomScore() = static_cast<uint16_t>(CurrentRoomScore() + points);
  }
  uint16_t CurrentRoomScore() const {
    return room >= 1 && room <= 100 ? roomScore[static_cast<std::size_t>(room - 1)] : spareRoomScore;
  }
};

}  // namespace skarrow

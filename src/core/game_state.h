#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/rules.h"

namespace skarrow {

enum class RoomEnd : uint8_t { Playing = 0, DoorTaken = 1, Crashed = 2, Eaten = 3 };

// The state of the game in progress.
struct GameState {
  uint16_t score = 0;
  int16_t sparePedes = kStartSparePedes;
  int16_t room = kFirstRoom;
  int16_t highestRoom = 0;
  int16_t previousRoom = 0;
  // Points earned in each room, index room - 1. Never cleared as a whole.
  std::array<uint16_t, kScoredRooms> roomScore{};
  // Rooms above 100 (a door may name rooms up to 255) have no roomScore entry:
  // they count their points here, and the slot is cleared each time such a
  // room is entered, so they start from 0 at every visit.
  uint16_t spareRoomScore = 0;
  int16_t speed = kStartSpeed;
  RoomEnd roomEnd = RoomEnd::Playing;

  // The points earned in the current room: its roomScore entry, or the spare
  // slot for a room outside 1..100. Everything that reads, adds or clears
  // per-room points goes through this (AddPoints, EnterRoom and the stage
  // rules' thresholds), so nothing indexes outside roomScore.
  uint16_t& CurrentRoomScore() { return HasRoomScoreEntry() ? roomScore[RoomIndex()] : spareRoomScore; }
  uint16_t CurrentRoomScore() const { return HasRoomScoreEntry() ? roomScore[RoomIndex()] : spareRoomScore; }
  // Points earned in the room: to the game's score and the room's own, both
  // wrapping at 65536.
  void AddPoints(int points) {
    score = static_cast<uint16_t>(score + points);
    CurrentRoomScore() = static_cast<uint16_t>(CurrentRoomScore() + points);
  }
  // A room is entered: its points start from 0 at its first visit in the game
  // (a room above highestRoom), a room without an entry at every visit.
  void EnterRoom() {
    const bool firstVisit = room > highestRoom;
    if (firstVisit || room > kScoredRooms) CurrentRoomScore() = 0;
    if (firstVisit) highestRoom = room;
  }

 private:
  bool HasRoomScoreEntry() const { return room >= 1 && room <= kScoredRooms; }
  std::size_t RoomIndex() const { return static_cast<std::size_t>(room - 1); }
};

}  // namespace skarrow

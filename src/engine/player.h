#pragma once

#include <array>
#include <cstdint>

#include "control/game_state.h"

namespace skarrow {

struct Door;

struct CellPos {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

inline constexpr int kPlayerHead = 50;
inline constexpr int kPlayerNeck = 49;

// The player's 'pede: segments[tail..50] are live, 50 is the head.
struct PlayerPede {
  std::array<CellPos, 51> segments{};
  int16_t tail = 49;
  uint8_t direction = 0;  // DirectionCode; 0 (no step) at program start
  bool directionChosen = false;

  int Length() const { return 51 - tail; }
  CellPos& Head() { return segments[kPlayerHead]; }
  const CellPos& Head() const { return segments[kPlayerHead]; }
};

// The step of a DirectionCode (keypad digit) as (column step, row step).
struct Step {
  int dx = 0;
  int dy = 0;
};
Step DirectionStep(uint8_t direction);

// Folds n new segments in behind the tail; the 'pede grows one cell a tick.
void GrowPlayerPede(Door& door, int n);
// Blanks the 'pede from its tail up to the segment at (x, y) (or all of it)
// and writes the status line. Eaten when fewer than three segments are left.
RoomEnd CutPlayerPede(Door& door, int x, int y);
// "o" at the neck, "@" at the head.
void DrawPlayerHead(Door& door);

}  // namespace skarrow

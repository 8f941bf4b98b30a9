#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/rules.h"

namespace skarrow {

struct CellPos {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

inline constexpr int kPlayerHead = 50;
inline constexpr int kPlayerNeck = 49;
inline constexpr int kPlayerSegments = kPlayerHead + 1;

// The player's 'pede: segments[tail..50] are live, 50 is the head.
struct PlayerPede {
  std::array<CellPos, kPlayerSegments> segments{};
  int16_t tail = kPlayerNeck;
  DirectionCode direction = DirectionCode::None;  // None (no step) at program start
  bool directionChosen = false;

  int Length() const { return kPlayerSegments - tail; }
  CellPos& Head() { return segments[kPlayerHead]; }
  const CellPos& Head() const { return segments[kPlayerHead]; }
  // Whether one of segments[tail..last] lies at (x, y): kPlayerHead asks for
  // the whole 'pede, kPlayerNeck for its body alone. A tail below 0 (a
  // damaged record) counts from segment 0.
  bool HasSegmentAt(int x, int y, int last) const {
    for (int i = tail < 0 ? 0 : tail; i <= last; ++i) {
      if (segments[static_cast<std::size_t>(i)].x == x && segments[static_cast<std::size_t>(i)].y == y) return true;
    }
    return false;
  }
};

}  // namespace skarrow

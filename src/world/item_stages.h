#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/door.h"
#include "core/planes.h"
#include "world/flags.h"

namespace skarrow {

// The rules that doors, walls, triggers and events share.

// A stage byte as an index into the two-stage arrays; anything but 0 is the
// second stage, so a stray value never reads past them.
inline std::size_t StageIndex(uint8_t stage) { return stage == 0 ? 0 : 1; }
inline uint8_t OtherStage(uint8_t stage) { return stage == 0 ? 1 : 0; }

inline bool StageRuleMet(const Door& door, uint16_t threshold, const FlagCondition& condition) {
  return threshold <= door.game.CurrentRoomScore() && ConditionHolds(door, condition);
}

// Calls visit(x, y) for every cell of rows 0-23, columns below `columns`,
// whose MapPlane tag is `tag`, in row order. Items change often and cover few
// cells, so each row is searched with memchr rather than cell by cell.
template <typename Visit>
void ForEachTagged(Door& door, uint8_t tag, int columns, Visit visit) {
  for (int y = 0; y < kVisibleRows; ++y) {
    const uint8_t* row = &door.planes.map[static_cast<std::size_t>(CellIndex(0, y))];
    const uint8_t* end = row + columns;
    for (const uint8_t* p = row; p < end;) {
      const void* hit = std::memchr(p, tag, static_cast<std::size_t>(end - p));
      if (hit == nullptr) break;
      const auto* cell = static_cast<const uint8_t*>(hit);
      visit(static_cast<int>(cell - row), y);
      p = cell + 1;
    }
  }
}

}  // namespace skarrow

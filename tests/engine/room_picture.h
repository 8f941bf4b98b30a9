#pragma once

// Rooms drawn from small pictures for the monster, food and bomb tests, laid
// out the way the map loader lays out its rows, so these tests need no map file.

#include <memory>
#include <string>
#include <vector>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "engine/player.h"
#include "support/door_setup.h"

namespace skarrow {

// Picture row i is screen row firstRow + i, column j is column firstColumn + j:
//   '#' '+'  wall (map '#')        ' '  floor           '.'  void
//   'a'-'j'  wall cell, its sign    'k'-'t'  trigger cell (blank)
//   'u'-'z'  a monster's head (a record with defaults when it has none)
//   '^' '$' '!' any other character: shown as itself on floor
inline void DrawRoom(Door& door, const std::vector<std::string>& rows, int firstRow = 1,
                     int firstColumn = 0) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = firstRow + static_cast<int>(i);
    for (std::size_t j = 0; j < rows[i].size(); ++j) {
      const int x = firstColumn + static_cast<int>(j);
      const uint8_t c = static_cast<uint8_t>(rows[i][j]);
      uint8_t shown = ' ';
      uint8_t tag = kFloor;
      if (c == '#' || c == '+') {
        shown = c;
        tag = kSolid;
      } else if (c == '.') {
        tag = kVoid;
      } else if (c >= 'a' && c <= 'j') {
        const WallRecord& wall = door.items.walls[c - 'a'];
        shown = wall.sign[wall.stage & 1];
        tag = c;
      } else if (c >= 'k' && c <= 't') {
        tag = c;
      } else if (c >= 'u' && c <= 'z') {
        auto& slot = door.items.monsters[c - 'u'];
        if (!slot) slot = std::make_unique<MonsterPede>();
        slot->body = {};
        slot->body[kMonsterHead].x = static_cast<int16_t>(x);
        slot->body[kMonsterHead].y = static_cast<int16_t>(y);
        shown = 'Q';
        tag = c;
      } else if (c != ' ') {
        shown = c;
      }
      door.planes.display[CellIndex(x, y)] = shown;
      door.planes.map[CellIndex(x, y)] = tag;
    }
  }
}

// The whole plane as open floor.
inline void OpenFloorEverywhere(Door& door) {
  door.planes.display.fill(' ');
  door.planes.map.fill(kFloor);
}

// The screen row as text (columns 0-79).
inline std::string ShownRow(const Door& door, int y) {
  std::string row;
  for (int x = 0; x < kColumns; ++x) row += static_cast<char>(DisplayAt(door, x, y));
  return row;
}

// Columns x0..x1 of a screen row.
inline std::string Shown(const Door& door, int x0, int x1, int y) {
  return ShownRow(door, y).substr(static_cast<std::size_t>(x0), static_cast<std::size_t>(x1 - x0 + 1));
}

// The player's 'pede on the given cells, tail first and head last, drawn.
inline void PlacePede(Door& door, const std::vector<CellPos>& tailToHead) {
  door.player.segments = {};
  door.player.tail = static_cast<int16_t>(51 - static_cast<int>(tailToHead.size()));
  for (std::size_t i = 0; i < tailToHead.size(); ++i) {
    const int index = door.player.tail + static_cast<int>(i);
    door.player.segments[static_cast<std::size_t>(index)] = tailToHead[i];
    PutDisplay(door, index == kPlayerHead ? '@' : 'o', tailToHead[i].x, tailToHead[i].y);
  }
}

// A straight line of `count` cells from (x, y) on, one step of (dx, dy) apart.
inline std::vector<CellPos> Line(int x, int y, int dx, int dy, int count) {
  std::vector<CellPos> cells;
  for (int i = 0; i < count; ++i) {
    cells.push_back({static_cast<int16_t>(x + i * dx), static_cast<int16_t>(y + i * dy)});
  }
  return cells;
}

// Makes the terminal agree with the planes and forgets the output so far, so
// that a test sees only what the code under test sends.
inline void SettleScreen(Door& door, std::string& local, std::string& remote) {
  door.planes.shadow = door.planes.display;
  local.clear();
  remote.clear();
}

}  // namespace skarrow

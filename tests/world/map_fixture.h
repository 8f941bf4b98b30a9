#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/format.h"
#include "world/map_loader.h"

namespace skarrow {

// A door over the fake platform with verbs for loading maps from text.
class MapFixture : public ::testing::Test {
 protected:
  FakePlatform fake;
  Door door{fake};

  MapFixture() { StartClock(door); }

  void DefineFlags(std::initializer_list<const char*> names) {
    door.flagNames.count = 0;
    for (const char* name : names) door.flagNames.names[door.flagNames.count++] = name;
  }

  // Stores `text` as the map of `room` and loads it, with the screens' output
  // so far dropped.
  bool LoadMapFromText(const std::string& text, int room = 1) {
    door.game.room = static_cast<int16_t>(room);
    fake.AddFile(Format("MAP%d.TXT", room), text);
    fake.local.clear();
    return LoadMap(door);
  }

  uint8_t MapCell(int x, int y) const { return door.planes.map[static_cast<std::size_t>(CellIndex(x, y))]; }
  uint8_t ShownCell(int x, int y) const {
    return door.planes.display[static_cast<std::size_t>(CellIndex(x, y))];
  }
  // The first `width` MapPlane cells of a row, void shown as '.'.
  std::string MapRow(int y, int width = kColumns) const {
    std::string row;
    for (int x = 0; x < width; ++x) row.push_back(MapCell(x, y) == 0 ? '.' : static_cast<char>(MapCell(x, y)));
    return row;
  }
  std::string ShownRow(int y, int width = kColumns) const {
    std::string row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<char>(ShownCell(x, y)));
    return row;
  }
};

}  // namespace skarrow

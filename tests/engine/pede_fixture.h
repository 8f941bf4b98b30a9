#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/player.h"
#include "engine/tick.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"

namespace skarrow {

// The fake platform that can also mark every wait in the local output as
// "<wait N>" (N the milliseconds it waits), so a test sees what went out
// between two waits.
class WaitMarkingPlatform : public FakePlatform {
 public:
  bool markWaits = false;
  void SleepMs(int milliseconds) override {
    if (markWaits) local += "<wait " + std::to_string(milliseconds) + ">";
    FakePlatform::SleepMs(milliseconds);
  }
  void SleepUntilMs(int64_t dueMs) override {
    if (markWaits && dueMs > nowMs) local += "<wait " + std::to_string(dueMs - nowMs) + ">";
    FakePlatform::SleepUntilMs(dueMs);
  }
};

// A door in local mode over the fake platform, with verbs to draw a small
// room straight into the planes, lay the player's 'pede and run ticks.
class PedeFixture : public ::testing::Test {
 protected:
  WaitMarkingPlatform fake;
  Door door{fake};

  PedeFixture() {
    SetUpLocalCaller(door, "Ann");
    door.caller.lineFeeds = true;
    door.planes.inverseTopRow = true;
  }

  // Enters the rows into both planes from row `top` on, as the map loader
  // would: '#' and '+' walls, ' ' floor, '.' void, '$' treasure, '^' food
  // (on floor), digits doors (shown with their current sign), 'k'-'t'
  // triggers (blank); any other character is shown over floor.
  void DrawRoom(std::initializer_list<std::string_view> rows, int top = 1) {
    int y = top;
    for (std::string_view row : rows) {
      for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        const uint8_t c = static_cast<uint8_t>(row[static_cast<std::size_t>(x)]);
        uint8_t shown = c;
        uint8_t tag = kFloor;
        if (c == '#' || c == '+') {
          tag = kSolid;
        } else if (c == '.') {
          shown = ' ';
          tag = kVoid;
        } else if (c >= '0' && c <= '9') {
          tag = c;
          shown = c <= '4' ? door.items.doors[c - '0'].sign[door.items.doors[c - '0'].stage] : ' ';
        } else if (c >= 'k' && c <= 't') {
          tag = c;
          shown = ' ';
        }
        PutDisplay(door, shown, x, y);
        PutMap(door, tag, x, y);
      }
      ++y;
    }
  }

  // A walled box with floor inside, corners (x0, y0) and (x1, y1).
  void DrawBox(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const bool wall = x == x0 || x == x1 || y == y0 || y == y1;
        PutDisplay(door, wall ? '#' : ' ', x, y);
        PutMap(door, wall ? kSolid : kFloor, x, y);
      }
    }
  }

  // The 'pede with its head at (x, y), moving in `direction`, its body
  // stretched out straight behind it; drawn into the DisplayPlane.
  void LayPede(int x, int y, DirectionCode direction, int length) {
    PlayerPede& p = door.player;
    p.segments.fill(CellPos{});
    p.tail = static_cast<int16_t>(kPlayerSegments - length);
    p.direction = direction;
    p.directionChosen = false;
    const Step step = DirectionStep(direction);
    for (int k = 0; k < length; ++k) {
      CellPos& cell = p.segments[kPlayerHead - k];
      cell.x = static_cast<int16_t>(x - k * step.dx);
      cell.y = static_cast<int16_t>(y - k * step.dy);
      PutDisplay(door, k == 0 ? '@' : 'o', cell.x, cell.y);
    }
  }

  void FeedKeys(std::string_view keys) { fake.FeedKeys(keys); }

  TickResult Tick() { return RunTick(door); }
  // Runs up to n ticks while the room is played; the result of the last.
  TickResult RunTicks(int n) {
    TickResult result = TickResult::Continue;
    for (int i = 0; i < n && door.game.roomEnd == RoomEnd::Playing; ++i) {
      result = RunTick(door);
      if (result == TickResult::Quit) break;
    }
    return result;
  }

  CellPos Head() const { return door.player.Head(); }
  int Length() const { return door.player.Length(); }
  std::string Row(int y) const {
    return std::string(reinterpret_cast<const char*>(&door.planes.display[CellIndex(0, y)]), kColumns);
  }
  static int Count(const std::string& haystack, std::string_view needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }
};

}  // namespace skarrow

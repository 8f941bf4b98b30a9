// Long games over the bundled catacombs, under the sanitizers, played by a
// keyboard that steers away from walls most of the time: nothing may crash,
// hang or reach outside the planes, whatever room the game goes through.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "control/game.h"
#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/player.h"
#include "support/bundled_data.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/format.h"
#include "world/flags.h"

namespace skarrow {
namespace {

// Rooms past the first are entered through doors and have no start marker;
// to start a game in one, an 'S' goes into a stretch of floor five cells
// wide near the middle of the layout (the last lines of the file), heading
// east. A room's own marker, further down, would still win.
std::string WithStart(std::string map) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < map.size();) {
    starts.push_back(i);
    const std::size_t end = map.find('\n', i);
    if (end == std::string::npos) break;
    i = end + 1;
  }
  std::vector<std::size_t> candidates;
  const std::size_t first = starts.size() > 21 ? starts.size() - 21 : 0;
  for (std::size_t k = first; k + 2 < starts.size(); ++k) {
    const std::size_t end = map.find('\n', starts[k]);
    const std::size_t gap = map.find("     ", starts[k]);
    if (gap != std::string::npos && gap < end && gap > starts[k] && map[starts[k]] != '@') candidates.push_back(gap + 1);
  }
  if (candidates.empty()) return map;
  map[candidates[candidates.size() / 2]] = 'S';
  return "@START DIR=E\n" + map;
}

// A keyboard that always has a key: the direction of a cell the head can
// safely enter (now and then a random one, a bomb or a speed change), until
// its supply runs out.
class SteeringKeyboard : public FakePlatform {
 public:
  Door* door = nullptr;
  std::mt19937 rng{7};
  int supply = 0;
  std::set<int> roomsSeen;

  int64_t lastKeyMs = -1;

  // One key each time the clock has moved on: the drop of waiting keys at a
  // 'pede's start must not drain the supply.
  bool LocalKeyWaiting() override { return (supply > 0 && nowMs > lastKeyMs) || FakePlatform::LocalKeyWaiting(); }
  uint8_t ReadLocalKey() override {
    if (supply <= 0 || nowMs <= lastKeyMs) return FakePlatform::ReadLocalKey();
    --supply;
    lastKeyMs = nowMs;
    roomsSeen.insert(door->game.room);
    const auto roll = rng() % 1000;
    if (roll < 10) return static_cast<uint8_t>(' ');
    if (roll < 12) return static_cast<uint8_t>('w');
    if (roll < 14) return static_cast<uint8_t>('1' + rng() % 9);
    const CellPos head = door->player.Head();
    const auto current = static_cast<uint8_t>(door->player.direction);  // a keypad digit
    auto safe = [&](uint8_t direction) {
      const Step step = DirectionStep(static_cast<DirectionCode>(direction));
      const uint8_t d = DisplayAt(*door, head.x + step.dx, head.y + step.dy);
      return d == ' ' || d == '^' || d == '$';
    };
    if (current != 0 && current != 5 && safe(current) && rng() % 8 != 0) return static_cast<uint8_t>('0' + current);
    const uint8_t order[] = {8, 6, 2, 4, 9, 3, 1, 7};
    const auto first = rng() % 8;
    for (std::size_t i = 0; i < 8; ++i) {
      const uint8_t direction = order[(first + i) % 8];
      if (safe(direction)) return static_cast<uint8_t>('0' + direction);
    }
    return static_cast<uint8_t>('0' + (current == 0 ? 8 : current));
  }
};

TEST(Soak, SteeredGamesThroughTheBundledCatacombs) {
  std::set<int> seen;
  // Each run starts its games in another room (its map stands in for MAP1),
  // so every room is played, not only those a steered 'pede gets to.
  for (int run = 0; run < 28; ++run) {
    const int start = run % 14 + 1;
    SCOPED_TRACE(Format("run %d", run));
    SteeringKeyboard keyboard;
    Door door{keyboard};
    keyboard.door = &door;
    keyboard.rng.seed(static_cast<unsigned>(100 + run));
    SetUpLocalCaller(door, "Soak");
    door.caller.lineFeeds = true;
    for (int n = 1; n <= 14; ++n) {
      const std::string map = ReadBundledFile(Format("MAP%d.TXT", n));
      if (!map.empty()) keyboard.AddFile(Format("MAP%d.TXT", n), map);
    }
    keyboard.AddFile("MAP1.TXT", WithStart(ReadBundledFile(Format("MAP%d.TXT", start))));
    keyboard.AddFile("PEDEPARM.TXT", ReadBundledFile("PEDEPARM.TXT"));
    ReadParameters(door);
    keyboard.supply = 20000;
    // The games end, or once the keys run out the inactivity limit ends the
    // visit; both are fine. What matters is what never happens.
    RunToExit([&] {
      for (int game = 0; game < 5; ++game) PlayGame(door);
    });
    for (uint8_t cell : door.planes.display) ASSERT_NE(cell, 0);
    for (int room : keyboard.roomsSeen) seen.insert(room == 1 ? start : room);
  }
  EXPECT_GE(seen.size(), 12u);
}

}  // namespace
}  // namespace skarrow

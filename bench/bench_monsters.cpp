// The monster, food and fuse share of a tick: six monster 'pedes of length 10
// crawling round their own ring corridors (each corner costs random turns),
// ten food items ageing with new ones placed as old ones run out, a fuse
// burning along a 48-cell trail, then Redraw. And one blast of radius 6
// against a room's outer corner, with the X flash, the wall rebuild and its
// Redraw; the fake platform's 35 ms wait does not sleep. The screens go to a
// null sink.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "engine/food_bomb.h"
#include "engine/monsters.h"
#include "support/fake_platform.h"
#include "terminal/screen.h"

namespace skarrow {
namespace {

class NullSink : public FakePlatform {
 public:
  void WriteLocal(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

void Wall(Door& door, int x, int y) {
  PutDisplay(door, '#', x, y);
  PutMap(door, kSolid, x, y);
}

void SetUp(Door& door, NullSink& sink) {
  door.caller.doorMode = kLocal;
  door.caller.name = "Bench";
  const int32_t now = sink.Now();
  door.time.currentTime = now;
  door.time.minuteClock = now;
  door.time.lastInputTime = now;
  door.planes.display.fill(' ');
  door.planes.map.fill(kFloor);
  for (int x = 0; x <= 78; ++x) {
    Wall(door, x, 1);
    Wall(door, x, 23);
  }
  for (int y = 1; y <= 23; ++y) {
    Wall(door, 0, y);
    Wall(door, 78, y);
  }
  // Six rings of 14 x 5 cells (a corridor of 32 cells round a solid core),
  // two rows of three in the upper half of the room.
  for (int m = 0; m < 6; ++m) {
    const int left = 2 + (m % 3) * 18;
    const int top = 2 + (m / 3) * 7;
    for (int y = top; y < top + 7; ++y) {
      for (int x = left; x < left + 16; ++x) {
        const bool ring = (y == top + 1 || y == top + 5) ? (x > left && x < left + 15)
                                                         : (x == left + 1 || x == left + 14) && y > top && y < top + 6;
        if (!ring) Wall(door, x, y);
      }
    }
    auto monster = std::make_unique<MonsterPede>();
    monster->direction = DirectionCode::East;
    monster->first = 1;
    for (int s = 1; s <= kMonsterHead; ++s) {
      MonsterSegment& seg = monster->body[s];
      seg.x = static_cast<int16_t>(left + 1 + s);
      seg.y = static_cast<int16_t>(top + 1);
      seg.under = kFloor;
      PutDisplay(door, s == kMonsterHead ? 'Q' : 'q', seg.x, seg.y);
      PutMap(door, static_cast<uint8_t>('u' + m), seg.x, seg.y);
    }
    door.items.monsters[static_cast<std::size_t>(m)] = std::move(monster);
  }
  // Food in the lower part of the room: ten items to start with, long-lived,
  // and new ones placed (anywhere free) as they run out.
  door.items.food = {2, 150, 250};
  for (int i = 0; i < 10; ++i) {
    door.foodBomb.food[static_cast<std::size_t>(i)] = {static_cast<int16_t>(5 + i * 7), 19,
                                                        static_cast<int16_t>(60 + i * 20)};
    PutDisplay(door, '^', 5 + i * 7, 19);
  }
  // A trail of 48 cells along rows 17 and 21.
  door.foodBomb.trailLength = 48;
  for (int i = 1; i <= 48; ++i) {
    const int x = 2 + (i - 1) % 24 * 3;
    const int y = i <= 24 ? 17 : 21;
    door.foodBomb.trail[static_cast<std::size_t>(i)] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), kFloor};
    PutDisplay(door, '.', x, y);
    PutMap(door, kTrailMark, x, y);
  }
  door.foodBomb.fuse = 1;
  door.random.Seed(2024);
  door.planes.inverseTopRow = true;
  Redraw(door);
}

void BM_MonstersFoodAndFuseTick(benchmark::State& state) {
  NullSink sink;
  Door door{sink};
  SetUp(door, sink);
  const auto trail = door.foodBomb.trail;
  int64_t ticks = 0;
  for (auto _ : state) {
    StepMonsters(door);
    AgeAndPlaceFood(door);
    BurnFuse(door);
    Redraw(door);
    // Keep the fuse burning along a whole trail instead of reaching the blast.
    if (door.foodBomb.fuse >= 47) {
      door.foodBomb.trail = trail;
      door.foodBomb.fuse = 1;
    }
    ++ticks;
  }
  int alive = 0;
  for (const auto& m : door.items.monsters) alive += m ? 1 : 0;
  if (alive != 6) state.SkipWithError("a monster died");
  int food = 0;
  for (const FoodItem& f : door.foodBomb.food) food += f.ticksLeft > 0 ? 1 : 0;
  state.counters["monsters"] = alive;
  state.counters["food"] = food;
  state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(BM_MonstersFoodAndFuseTick);

// A room whose outer wall runs along row 3 and column 3, with void beyond;
// the trail ends at (6, 5), so the blast of radius 6 (columns 1-12, rows 2-8)
// opens the corner and the rebuild closes it again further out. The planes
// are put back before each blast, a 6 KB copy that is part of the figure.
void BM_BlastRadiusSix(benchmark::State& state) {
  NullSink sink;
  Door door{sink};
  door.caller.doorMode = kLocal;
  door.planes.display.fill(' ');
  door.planes.map.fill(kVoid);
  for (int y = 3; y <= 22; ++y) {
    for (int x = 3; x <= 77; ++x) {
      const bool border = y == 3 || y == 22 || x == 3 || x == 77;
      PutDisplay(door, border ? '#' : ' ', x, y);
      PutMap(door, border ? kSolid : kFloor, x, y);
    }
  }
  PutDisplay(door, '$', 8, 6);
  PutDisplay(door, '^', 9, 4);
  Redraw(door);
  const Planes room = door.planes;
  for (auto _ : state) {
    door.planes = room;
    door.foodBomb.trailLength = 48;
    door.foodBomb.trail[48] = {6, 5, kFloor};
    door.foodBomb.fuse = 48;
    BurnFuse(door);
    benchmark::DoNotOptimize(door.planes.display.data());
  }
}
BENCHMARK(BM_BlastRadiusSix);

}  // namespace
}  // namespace skarrow

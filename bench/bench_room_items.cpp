// One tick's item work (StepDoors, StepEvents, StepWalls) with every table in
// use and every item acting in every tick: the worst case the tick loop sees.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "engine/room_items.h"
#include "support/fake_platform.h"
#include "world/doors.h"

namespace skarrow {
namespace {

void FillRoom(Door& door) {
  // Five doors that blink (both stage rules always met), four cells each.
  for (int d = 0; d < 5; ++d) {
    DoorRecord& record = door.items.doors[static_cast<std::size_t>(d)];
    record.sign = {'#', ' '};
    record.threshold = {0, 0};
    for (int i = 0; i < 4; ++i) PutMap(door, static_cast<uint8_t>('0' + d), 2 + d * 5 + i, 1);
  }
  // Ten walls that change in every tick, a 20-cell run each on its own row.
  for (int w = 0; w < 10; ++w) {
    WallRecord& record = door.items.walls[static_cast<std::size_t>(w)];
    record.sign = {' ', '+'};
    record.threshold = {0, 0};
    record.delay = {0, 0};
    record.countdown = 0;
    for (int i = 0; i < 20; ++i) PutMap(door, static_cast<uint8_t>('a' + w), 10 + i, 3 + 2 * w);
  }
  // Five events with flag changes and food changes, firing every other tick.
  for (int e = 0; e < 5; ++e) {
    auto event = std::make_unique<EventRecord>();
    event->threshold = {0, 0};
    event->delay = 1;
    event->countdown = static_cast<uint8_t>(e % 2);
    event->change.toggle = 1u << (e + 1);
    event->foodFrequency = static_cast<int16_t>(e * 10);
    door.items.events[static_cast<std::size_t>(e)] = std::move(event);
  }
  door.items.eventCount = 5;
}

void BM_ItemsTick(benchmark::State& state) {
  FakePlatform fake;
  Door door{fake};
  FillRoom(door);
  for (auto _ : state) {
    StepDoors(door);
    StepEvents(door);
    StepWalls(door);
    benchmark::DoNotOptimize(door.planes.display.data());
  }
}
BENCHMARK(BM_ItemsTick);

}  // namespace
}  // namespace skarrow

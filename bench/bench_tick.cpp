// One tick of a room at speed 0 (no wait), over the fake platform with the
// screens going to a null sink: a plain room; a busy room with five doors,
// ten walls, five events, ten triggers under the 'pede's path, food coming
// and going and a monster 'pede on the move, its walls and events on clocks
// of a few ticks; and the same room with every door, wall and event
// changing in every tick, the worst a map can ask for.
#include <benchmark/benchmark.h>

#include "bench_room.h"
#include "core/door.h"
#include "engine/tick.h"

namespace skarrow {
namespace {

void RunTicks(benchmark::State& state, Churn churn) {
  NullSink sink;
  Door door{sink};
  SetUpRoom(door, sink, churn);
  for (auto _ : state) {
    RunTick(door);
    if (door.game.roomEnd != RoomEnd::Playing) {
      state.SkipWithError("the room ended");
      break;
    }
  }
  state.counters["length"] = door.player.Length();
  state.counters["score"] = door.game.score;
}

void BM_TickPlainRoom(benchmark::State& state) { RunTicks(state, Churn::None); }
BENCHMARK(BM_TickPlainRoom);

void BM_TickBusyRoom(benchmark::State& state) { RunTicks(state, Churn::Clocked); }
BENCHMARK(BM_TickBusyRoom);

void BM_TickEverythingChangesEveryTick(benchmark::State& state) { RunTicks(state, Churn::EveryTick); }
BENCHMARK(BM_TickEverythingChangesEveryTick);

}  // namespace
}  // namespace skarrow

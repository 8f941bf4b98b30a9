// Redraw into a null sink: a full screen, and a typical tick of three cells.
#include <benchmark/benchmark.h>

#include "core/door.h"
#include "core/planes.h"
#include "support/fake_platform.h"
#include "terminal/screen.h"

namespace skarrow {
namespace {

class NullSink : public FakePlatform {
 public:
  void WriteLocal(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

void BM_RedrawFullScreen(benchmark::State& state) {
  NullSink sink;
  Door door{sink};
  door.planes.inverseTopRow = true;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) door.planes.display[CellIndex(x, y)] = static_cast<uint8_t>('!' + (x * 7 + y) % 90);
  for (auto _ : state) {
    door.planes.shadow.fill(0);
    Redraw(door);
  }
}
BENCHMARK(BM_RedrawFullScreen);

void BM_RedrawThreeCells(benchmark::State& state) {
  NullSink sink;
  Door door{sink};
  door.planes.inverseTopRow = true;
  Redraw(door);
  int x = 10;
  for (auto _ : state) {
    // A 'pede's move: new head, old head turned body, tail cell blanked.
    PutDisplay(door, '@', x + 1, 12);
    PutDisplay(door, 'o', x, 12);
    PutDisplay(door, ' ', x - 5, 12);
    Redraw(door);
    x = x >= 70 ? 10 : x + 1;
  }
}
BENCHMARK(BM_RedrawThreeCells);

}  // namespace
}  // namespace skarrow

// The score file on real disk: one uncontended update of a 99-entry list
// (read, rebuild, flush, rename) and one high-score table drawn into a
// console that discards everything.
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/door.h"
#include "platform/posix/posix_platform.h"
#include "scores/scores.h"

namespace skarrow {
namespace {

class NullConsolePlatform : public PosixPlatform {
 public:
  void WriteLocal(std::string_view) override {}
};

// A scratch folder in the working directory (on disk, not in memory),
// holding a 99-entry list; the process works inside it while it lives.
class ScratchList {
 public:
  ScratchList() {
    char templ[] = "bench-scores-XXXXXX";
    dir_ = ::mkdtemp(templ) ? std::filesystem::absolute(templ).string() : std::string();
    back_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream out("pedescor.dat", std::ios::binary);
    for (int i = 0; i < 99; ++i) out << (99 - i) * 100 << "\r\nplayer " << i + 1 << " who died in room 4\r\n";
  }
  ~ScratchList() {
    std::filesystem::current_path(back_);
    std::filesystem::remove_all(dir_);
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

 private:
  std::string dir_;
  std::filesystem::path back_;
};

void BM_UpdateScores(benchmark::State& state) {
  ScratchList scratch;
  NullConsolePlatform platform;
  Door door{platform};
  door.caller.name = "Bench";
  door.game.room = 3;
  door.game.highestRoom = 3;
  door.time.currentTime = door.time.minuteClock = door.time.lastInputTime = platform.Now();
  int position = 0;
  uint16_t score = 10000;
  for (auto _ : state) {
    // Each game beats the last, so every update inserts and pushes one out.
    door.game.score = score = static_cast<uint16_t>(score == 65535 ? 10000 : score + 1);
    position = UpdateScores(door);
    benchmark::DoNotOptimize(position);
  }
  if (position == 0) state.SkipWithError("the game did not enter the list");
}
BENCHMARK(BM_UpdateScores)->Unit(benchmark::kMicrosecond);

void BM_ShowHighScores(benchmark::State& state) {
  ScratchList scratch;
  NullConsolePlatform platform;
  Door door{platform};
  for (auto _ : state) ShowHighScores(door, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ShowHighScores)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarrow

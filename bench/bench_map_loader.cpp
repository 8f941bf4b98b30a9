// LoadMap of a full room: a header with every item kind and option, 24 layout
// rows of 79 cells, the door pass, the placement walk and the first Redraw,
// all over the fake platform with the screen output discarded.
#include <benchmark/benchmark.h>

#include <string>

#include "core/door.h"
#include "support/fake_platform.h"
#include "world/map_loader.h"

namespace skarrow {
namespace {

class NullSink : public FakePlatform {
 public:
  void WriteLocal(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

std::string FullMap() {
  std::string map =
      "; a room with every kind of item\n"
      "@START DIR=E FREQ=5 DMIN=10 DMAX=40 SETFLAGS1=GATE|^KEY\n"
      "@DOOR CHAR=0 DEST=2 SIGN1=# SIGN2=  SCORE=10 CHKFLAGS1=GATE|!KEY\n"
      "@DOOR CHAR=1 DEST=3 STAGE=2 SCORE2=0 SIGN1=+\n"
      "@DOOR CHAR=2 DEST=0 SCORE=500 SIGN1=#\n"
      "@DOOR CHAR=3 DEST=4 CHKFLAGS2=KEY\n"
      "@DOOR CHAR=4 DEST=5 SCORE=20 SCORE2=30\n";
  for (char c = 'a'; c <= 'j'; ++c) {
    map += std::string("@WALL CHAR=") + c + " SIGN1=# SIGN2=+ DELAY=5 DELAY2=3 INITDELAY=2 SCORE2=0 CHKFLAGS2=~KEY\n";
  }
  for (char c = 'k'; c <= 't'; ++c) {
    map += std::string("@TRIG CHAR=") + c + " PLYR=Y CRTR=N MSGLOC=40,12 MSGDELAY=3 SETFLAGS1=^GATE MSG=1\n";
    map += "A message for the one who steps here\n";
  }
  for (char c = 'u'; c <= 'z'; ++c) {
    map += std::string("@MPEDE CHAR=") + c + " DIR=SW LEN=6 BITE=Y SHROOMS=N RANDNAV=3 MINLEN=2 SCORE2=100\n";
  }
  for (int i = 0; i < 5; ++i) map += "@EVENT DELAY=20 FREQ=0 MSGLOC=10,5 SCORE2=0 MSG=1\nSomething happens\n";
  map += std::string(79, '#') + "\n";
  for (int row = 2; row <= 23; ++row) {
    std::string line = "#" + std::string(77, ' ') + "#";
    for (int x = 1; x < 78; x += 3) line[static_cast<std::size_t>(x)] = "01234abcdefghijklmnopqrst$+.uvwxyz"[(x + row) % 34];
    if (row == 12) line[40] = 'S';
    map += line + "\n";
  }
  map += std::string(79, '#') + "\n";
  return map;
}

void BM_LoadFullMap(benchmark::State& state) {
  NullSink sink;
  Door door{sink};
  door.flagNames.names[0] = "GATE";
  door.flagNames.names[1] = "KEY";
  door.flagNames.count = 2;
  door.game.room = 1;
  sink.AddFile("MAP1.TXT", FullMap());
  for (auto _ : state) {
    door.game.previousRoom = 2;  // through a door: the placement walk runs too
    door.player.direction = DirectionCode::East;
    door.player.Head() = {70, 12};
    benchmark::DoNotOptimize(LoadMap(door));
  }
}
BENCHMARK(BM_LoadFullMap);

}  // namespace
}  // namespace skarrow

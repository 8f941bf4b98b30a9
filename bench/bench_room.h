#pragma once

// The rooms the tick benchmarks play, over the fake platform.
#include <benchmark/benchmark.h>

#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "engine/food_bomb.h"
#include "support/fake_platform.h"
#include "terminal/screen.h"
#include "world/map_loader.h"

namespace skarrow {

// The tick's work alone: the wait for the next tick's moment passes no time,
// so the fake clock never reaches the caller's time limit or the three
// minutes without a key, however many ticks a benchmark runs (at speed 0 a
// tick's moment is 17 ms after the last one's).
class TimelessPlatform : public FakePlatform {
 public:
  void SleepUntilMs(int64_t dueMs) override { benchmark::DoNotOptimize(dueMs); }
};

class NullSink : public TimelessPlatform {
 public:
  void WriteLocal(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

inline constexpr int kCorridorRow = 12;

// A room of 79 x 23 cells. Row 12 is a corridor walled off above and below
// and open at both ends, so the 'pede runs along it for ever, coming in again
// on the other edge. Doors and walls sit in the top wall; the monster roams
// the lower half.
enum class Churn { None, Clocked, EveryTick };

inline std::string RoomText(Churn churn) {
  const bool busy = churn != Churn::None;
  const bool everyTick = churn == Churn::EveryTick;
  std::string text;
  if (busy) {
    text += "@START DIR=E FREQ=2 DMIN=5 DMAX=40\n";
    // Door 0 blinks in every tick; the others open at a room score.
    for (int d = 0; d < 5; ++d) {
      const bool blink = everyTick || d == 0;
      text += "@DOOR CHAR=" + std::to_string(d) + " DEST=2 SIGN1=# SIGN2== " +
              (blink ? "SCORE2=0" : "SCORE=" + std::to_string(d * 40)) + "\n";
    }
    for (char w = 'a'; w <= 'j'; ++w) {
      text += std::string("@WALL CHAR=") + w + " SIGN1=+ SIGN2=- SCORE2=0 " +
              (everyTick ? "DELAY=0 DELAY2=0" : "DELAY=" + std::to_string(8 + (w - 'a')) + " DELAY2=5") + "\n";
    }
    for (char t = 'k'; t <= 't'; ++t) text += std::string("@TRIG CHAR=") + t + " SCORE2=0 SETFLAGS1=^GATE\n";
    for (int e = 0; e < 5; ++e) {
      text += std::string("@EVENT SCORE2=0 SETFLAGS1=^GATE FREQ=2 DELAY=") + (everyTick ? "0" : "3") + "\n";
    }
    text += "@MPEDE CHAR=u DIR=E LEN=6\n";
  } else {
    text += "@START DIR=E\n";
  }
  for (int row = 1; row <= 23; ++row) {
    std::string line(79, ' ');
    if (row == 1 || row == 23 || row == kCorridorRow - 1 || row == kCorridorRow + 1) {
      line.assign(79, '#');
    } else if (row != kCorridorRow) {
      line.front() = '#';
      line.back() = '#';
    }
    if (busy && row == 1) {
      for (int d = 0; d < 5; ++d) line[static_cast<std::size_t>(5 + d * 3)] = static_cast<char>('0' + d);
      for (int w = 0; w < 10; ++w) line[static_cast<std::size_t>(25 + w * 4)] = static_cast<char>('a' + w);
    }
    if (busy && row == kCorridorRow) {
      for (int t = 0; t < 10; ++t) line[static_cast<std::size_t>(3 + t * 7)] = static_cast<char>('k' + t);
    }
    if (busy && row == 18) line[40] = 'u';
    text += line + "\n";
  }
  return text;
}

inline void SetUpRoom(Door& door, FakePlatform& sink, Churn churn) {
  door.caller.doorMode = kLocal;
  door.caller.name = "Bench";
  door.flagNames.names[0] = "GATE";
  door.flagNames.count = 1;
  const int32_t now = sink.Now();
  door.time.currentTime = now;
  door.time.minuteClock = now;
  door.time.lastInputTime = now;
  sink.AddFile("MAP1.TXT", RoomText(churn));
  door.game.room = 1;
  door.game.speed = 0;
  if (!LoadMap(door)) return;
  EmptyFoodAndTrail(door);
  door.planes.inverseTopRow = true;
  PlayerPede& p = door.player;
  p.tail = 41;  // ten long
  for (int i = p.tail; i <= kPlayerHead; ++i) {
    p.segments[static_cast<std::size_t>(i)] = {static_cast<int16_t>(10 + i - p.tail), kCorridorRow};
    PutDisplay(door, i == kPlayerHead ? '@' : 'o', 10 + i - p.tail, kCorridorRow);
  }
  p.direction = DirectionCode::East;
  Redraw(door);
}

}  // namespace skarrow

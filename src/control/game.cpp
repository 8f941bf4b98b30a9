#include "control/game.h"

#include <algorithm>

#include "core/door.h"
#include "core/event_log.h"
#include "core/items.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/food_bomb.h"
#include "engine/player.h"
#include "engine/status_line.h"
#include "engine/tick.h"
#include "scores/scores.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/sysop_bar.h"
#include "text/format.h"
#include "visit/input.h"
#include "visit/popup.h"
#include "world/map_loader.h"

namespace skarrow {

namespace {

constexpr int kEscapePoints = 20;

void DropWaitingKeys(Door& door) {
  while (KeyWaiting(door)) ReadKey(door);
}

void StartOfGame(Door& door) {
  GameState& g = door.game;
  g.score = 0;
  g.sparePedes = kStartSparePedes;
  g.room = kFirstRoom;
  g.highestRoom = 0;
  g.previousRoom = 0;
  g.speed = kStartSpeed;
  door.player.segments.fill(CellPos{});
  door.player.tail = kPlayerNeck;
  door.gameFlags = 0;
}

// Where the head goes when the walk from the room's start finds no blank
// cell (a badly placed start): the first floor cell of the playfield in
// reading order, so the game stays playable; in a room without one, the start
// cell itself, brought into the playfield.
CellPos FallbackStart(Door& door, CellPos start) {
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    for (int x = 0; x <= kFieldRight; ++x) {
      if (DisplayAt(door, x, y) == ' ' && MapAt(door, x, y) == kFloor) {
        return CellPos{static_cast<int16_t>(x), static_cast<int16_t>(y)};
      }
    }
  }
  return CellPos{static_cast<int16_t>(std::clamp<int>(start.x, kFieldLeft, kFieldRight)),
                 static_cast<int16_t>(std::clamp<int>(start.y, kFieldTop, kFieldBottom))};
}

// The 'pede set going from where PlacePede put it; keys typed before the
// room was there are dropped.
void BeginPede(Door& door) {
  // The wall clock, so that each run of the program plays differently.
  door.random.Seed(static_cast<uint32_t>(door.platform.WallSeconds()));
  DropWaitingKeys(door);
  door.player.directionChosen = true;
  RestartTicks(door);
}

void StartPede(Door& door) {
  PlacePede(door);
  BeginPede(door);
}

void LosePede(Door& door, RoomEnd how) {
  PlayerPede& p = door.player;
  door.game.speed = kStartSpeed;
  for (int i = p.tail; i <= kPlayerNeck; ++i) {
    PutDisplay(door, ' ', p.segments[i].x, p.segments[i].y);
    p.segments[i] = CellPos{};
  }
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      if (DisplayAt(door, x, y) == kPlayerBodyChar) PutDisplay(door, ' ', x, y);
    }
  }
  // After a crash the head's cell keeps what the head ran into.
  if (how == RoomEnd::Eaten) PutDisplay(door, ' ', p.Head().x, p.Head().y);
  Redraw(door);
  p.tail = kPlayerNeck;
  door.game.roomEnd = RoomEnd::Playing;
  StartPede(door);
}

void Escape(Door& door) {
  PlayerPede& p = door.player;
  GameState& g = door.game;
  DrawPlayerHead(door);
  Redraw(door);
  WaitForTick(door);
  PutDisplay(door, kPlayerBodyChar, p.Head().x, p.Head().y);
  for (int i = p.tail; i <= kPlayerNeck; ++i) {
    PutDisplay(door, ' ', p.segments[i].x, p.segments[i].y);
    g.score = static_cast<uint16_t>(g.score + kEscapePoints);
    WriteStatusLine(door);
    Redraw(door);
    WaitForTick(door);
  }
  PutDisplay(door, ' ', p.Head().x, p.Head().y);
  Redraw(door);
  WaitForTick(door);
  SendBoth(door, "\x1b[10;30f You escaped the catacombs... ");
}

// "game end=<how> score=<points> rooms=<the highest room reached>", and for a
// game that reached the score file its place there (0: not among them).
void LogGameEnd(Door& door, const char* how, int place = -1) {
  const GameState& g = door.game;
  std::string line = Format("game end=%s score=%u rooms=%d", how, static_cast<unsigned>(g.score), g.highestRoom);
  if (place >= 0) line += Format(" place=%d", place);
  LogEvent(door, line);
}

void EndOfGame(Door& door) {
  door.activity = Activity::Scores;
  // The end goes into the log before the table, which may wait for a key.
  const bool escaped = door.game.room == 0;
  const int place = UpdateScores(door);
  LogGameEnd(door, escaped ? "escaped" : "lost", place);
  ShowHighScores(door, place);
  DropWaitingKeys(door);
  PopupBox(door, 25, 18, 0, " Press a key to continue.. ");
}

enum class Outcome { NextRoom, GameOver, Abandoned };

// Plays the room that is loaded until it is left: through a door, by the loss
// of the last 'pede, or by a quit.
Outcome PlayRoom(Door& door) {
  GameState& g = door.game;
  for (;;) {
    while (g.roomEnd == RoomEnd::Playing) {
      if (RunTick(door) == TickResult::Quit) return Outcome::Abandoned;
    }
    const CellPos head = door.player.Head();
    switch (g.roomEnd) {
      case RoomEnd::DoorTaken:
        ReleaseRoomRecords(door);
        if (g.room != 0) return Outcome::NextRoom;
        Escape(door);
        return Outcome::GameOver;
      case RoomEnd::Crashed:
        PopupBox(door, head.x - 10, head.y - 1, 2, " *SCREEEECH* *SPLAT* ");
        break;
      case RoomEnd::Eaten:
        PopupBox(door, head.x - 4, head.y - 1, 2, "*CRUNCH*");
        break;
      case RoomEnd::Playing:
        break;
    }
    const int16_t spare = g.sparePedes;
    g.sparePedes = static_cast<int16_t>(spare - 1);
    if (spare <= 0) return Outcome::GameOver;
    LosePede(door, g.roomEnd);
  }
}

}  // namespace

void PlacePede(Door& door) {
  PlayerPede& p = door.player;
  const RoomStart& start = door.items.start;
  WriteStatusLine(door);
  p.direction = start.direction;
  CellPos head{start.x, start.y};
  // The walk reads through DisplayAt, which shows '#' outside the plane, and
  // only a blank cell of the playfield ends it: never the status line.
  const Step step = DirectionStep(p.direction);
  auto blank = [&door](CellPos c) { return InPlayfield(c.x, c.y) && DisplayAt(door, c.x, c.y) == ' '; };
  for (int i = 0; i < kWalkSteps && !blank(head); ++i) {
    head.x = static_cast<int16_t>(head.x + step.dx);
    head.y = static_cast<int16_t>(head.y + step.dy);
  }
  if (!blank(head)) head = FallbackStart(door, CellPos{start.x, start.y});
  p.Head() = head;
  // The body folds into the head and unfolds as the head moves on.
  for (int i = kPlayerNeck; i >= p.tail; --i) p.segments[i] = CellPos{};
  PutDisplay(door, kPlayerHeadChar, head.x, head.y);
}

void ReadyRoom(Door& door) {
  EmptyFoodAndTrail(door);
  door.planes.inverseTopRow = true;
  PlacePede(door);
}

void PlayGame(Door& door) {
  GameState& g = door.game;
  StartOfGame(door);
  for (;;) {
    door.activity = Activity::Playing;
    SendBoth(door, "\x1b[2J");
    g.roomEnd = RoomEnd::Playing;
    g.EnterRoom();
    if (!LoadMap(door)) {
      // The caller declined to go on with a damaged map: the game ends like a
      // quit, back to the title menu without a score.
      ReleaseRoomRecords(door);
      LogGameEnd(door, "map-declined");
      return;
    }
    DrawSysopBar(door);
    link_drain(door);
    ReadyRoom(door);
    BeginPede(door);
    switch (PlayRoom(door)) {
      case Outcome::NextRoom:
        continue;
      case Outcome::GameOver:
        EndOfGame(door);
        return;
      case Outcome::Abandoned:
        // A quit game does not reach the score file.
        ReleaseRoomRecords(door);
        LogGameEnd(door, "quit");
        return;
    }
  }
}

}  // namespace skarrow

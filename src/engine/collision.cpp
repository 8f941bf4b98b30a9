#include "engine/collision.h"

#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/food_bomb.h"
#include "engine/monsters.h"
#include "engine/player.h"
#include "engine/room_items.h"
#include "engine/status_line.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/format.h"
#include "visit/popup.h"

namespace skarrow {

namespace {

constexpr int kTreasurePoints = 50;
constexpr int kTreasureGrowth = 5;

void TakeDoor(Door& door, int number) {
  DrawPlayerHead(door);
  Redraw(door);
  GameState& g = door.game;
  g.previousRoom = g.room;
  g.room = door.items.doors[static_cast<std::size_t>(number)].dest;
  g.roomEnd = RoomEnd::DoorTaken;
}

void EatFood(Door& door, CellPos head) {
  // A "^" whose slot a newer item has taken has no lifetime left to count
  // from: it is worth what an item at the end of its life is worth.
  const int ticksLeft = TakeFoodAt(door, head.x, head.y).value_or(0);
  door.game.AddPoints(5 * (ticksLeft / 10 + 1));
  GrowPlayerPede(door, 1);
  if (door.player.tail < 1) door.player.tail = 1;
  WriteStatusLine(door);
}

void EatTreasure(Door& door) {
  door.game.AddPoints(kTreasurePoints);
  PlayerPede& p = door.player;
  GrowPlayerPede(door, p.tail > kTreasureGrowth ? kTreasureGrowth : p.tail - 1);
  WriteStatusLine(door);
}

void BiteMonster(Door& door, CellPos head, uint8_t tag) {
  // A "q" whose cell carries no live monster's tag has nobody to bite: the
  // head passes over it.
  if (!IsMonsterTag(tag)) return;
  const int number = MonsterIndex(tag);
  const auto& monster = door.items.monsters[static_cast<std::size_t>(number)];
  if (!monster) return;
  CutMonster(door, number, head.x, head.y);
  if (monster && monster->Length() < monster->minLength) KillMonster(door, number);
  PopupBox(door, head.x - 4, head.y - 1, 1, "*CHOMP*");
  WriteStatusLine(door);
}

void Crash(Door& door, CellPos head) {
  const CellPos neck = door.player.segments[kPlayerNeck];
  PutDisplay(door, kPlayerBodyChar, neck.x, neck.y);
  // Straight to the screens: the planes keep what the head ran into.
  SendBoth(door, Format("\x1b[%d;%dfX", head.y + 1, head.x + 1));
  door.game.roomEnd = RoomEnd::Crashed;
}

}  // namespace

void ExamineHead(Door& door) {
  const CellPos head = door.player.Head();
  const uint8_t shown = DisplayAt(door, head.x, head.y);
  const uint8_t tag = MapAt(door, head.x, head.y);

  if (shown == ' ') {
    // Only doors 0 to 4 have records; a cell tagged 5 to 9 is plain floor.
    if (IsDoorTag(tag)) {
      TakeDoor(door, DoorIndex(tag));
    } else if (IsTriggerTag(tag)) {
      FireTrigger(door, TriggerIndex(tag), head.x, head.y, true);
    }
    return;
  }
  if (shown == kFoodChar) {
    EatFood(door, head);
  } else if (shown == kTreasureChar) {
    EatTreasure(door);
  } else if (CrashesHead(shown, door.player.Length() >= kTeethLength)) {
    Crash(door, head);
  } else if (shown == kMonsterBodyChar) {
    BiteMonster(door, head, tag);
  }
  // Anything else (the bomb trail, door and wall signs other than walls) is
  // passed over.
}

}  // namespace skarrow

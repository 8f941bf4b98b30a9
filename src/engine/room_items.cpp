#include "engine/room_items.h"

#include <cstring>
#include <string>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/player.h"
#include "visit/popup.h"
#include "world/flags.h"
#include "world/item_stages.h"

namespace skarrow {

namespace {

int HalfLength(const std::string& message) { return static_cast<int>(message.size()) / 2; }

void StepEvent(Door& door, EventRecord& event) {
  if (!StageRuleMet(door, event.threshold[StageIndex(event.stage)], event.check)) return;
  if (event.countdown > 0) {
    --event.countdown;
    return;
  }
  ApplyChange(door, event.change);
  if (event.foodFrequency != -1) door.items.food.frequency = static_cast<uint8_t>(event.foodFrequency & 0xFF);
  if (!event.message.empty()) {
    int column = event.msgColumn;
    int row = event.msgRow;
    if (column == 0 && row == 0) {
      const CellPos& head = door.player.Head();
      column = head.x - HalfLength(event.message);
      row = head.y - 1;
    }
    PopupBox(door, column, row, event.msgDelay, event.message);
  }
  event.stage = OtherStage(event.stage);
  event.countdown = event.delay;
}

void StepWall(Door& door, int number) {
  WallRecord& wall = door.items.walls[static_cast<std::size_t>(number)];
  const std::size_t s = StageIndex(wall.stage);
  if (!StageRuleMet(door, wall.threshold[s], wall.check[s])) return;
  // A negative countdown counts as nothing left to wait (the map reader
  // already takes negative delays as 0): the wall changes now instead of
  // running down through the whole 16-bit range.
  if (wall.countdown > 0) {
    --wall.countdown;
    return;
  }
  const uint8_t t = OtherStage(wall.stage);
  wall.stage = t;
  // Walls reach only the cells tagged with their own letter. A monster 'pede
  // lying on a wall cell carries its own tag there, so the change passes that
  // cell by; the monster keeps the wall's tag under its segment and, on
  // leaving, shows the wall's sign of the moment there.
  const uint8_t tag = WallTag(number);
  const uint8_t sign = wall.sign[t];
  // Walls stop one column short of the edge, where the redraw never sends.
  ForEachTagged(door, tag, kVisibleColumns, [&](int x, int y) { PutWallSign(door, sign, x, y); });
  wall.countdown = wall.delay[t];
}

}  // namespace

void StepEvents(Door& door) {
  const int used = door.items.eventCount;
  for (int i = 0; i < used && i < static_cast<int>(door.items.events.size()); ++i) {
    EventRecord* event = door.items.events[static_cast<std::size_t>(i)].get();
    if (event != nullptr) StepEvent(door, *event);
  }
}

void StepWalls(Door& door) {
  for (int number = 0; number < static_cast<int>(door.items.walls.size()); ++number) StepWall(door, number);
}

void FireTrigger(Door& door, int number, int x, int y, bool fromPlayer) {
  if (number < 0 || number >= static_cast<int>(door.items.triggers.size())) return;
  TriggerRecord* trigger = door.items.triggers[static_cast<std::size_t>(number)].get();
  if (trigger == nullptr) return;
  if (fromPlayer ? !trigger->byPlayer : !trigger->byCreature) return;
  if (!StageRuleMet(door, trigger->threshold[StageIndex(trigger->stage)], trigger->check)) return;
  ApplyChange(door, trigger->change);
  if (!trigger->message.empty()) {
    if (trigger->msgColumn != 0 || trigger->msgRow != 0) {
      x = trigger->msgColumn;
      y = trigger->msgRow;
    }
    PopupBox(door, x - HalfLength(trigger->message), y - 1, trigger->msgDelay, trigger->message);
  }
  trigger->stage = OtherStage(trigger->stage);
}

void PutWallSign(Door& door, uint8_t character, int x, int y) {
  const uint8_t shown = DisplayAt(door, x, y);
  // The cell must also hold one of the 'pede's segments: a wall or door drawn
  // with "o" or "@" only looks like it, and cutting there would take the whole
  // 'pede from wherever it is in the room. A space cuts nothing and simply
  // blanks the cell, a segment's too, as a bomb's blast does.
  const bool onPede = IsPlayerPedeChar(shown) && door.player.HasSegmentAt(x, y, kPlayerHead);
  if (onPede && character != ' ') {
    if (CutPlayerPede(door, x, y) == RoomEnd::Eaten) door.game.roomEnd = RoomEnd::Eaten;
  }
  PutDisplay(door, character, x, y);
}

}  // namespace skarrow

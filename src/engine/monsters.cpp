#include "engine/monsters.h"

#include "core/door.h"
#include "core/planes.h"
#include "core/random.h"
#include "core/rules.h"
#include "engine/food_bomb.h"
#include "engine/player.h"
#include "engine/room_items.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "visit/popup.h"
#include "world/flags.h"

namespace skarrow {

namespace {

// A monster that finds no way in this many turns is stuck and dies.
constexpr int kStuckTries = 100;

MonsterPede* Find(Door& door, int number) {
  if (number < 0 || number >= kMonsterCount) return nullptr;
  return door.items.monsters[static_cast<std::size_t>(number)].get();
}

// A record whose tail index is below 1 would shift into a slot that does not
// exist: it is taken as 1 (length 10). An index past the head is taken as a
// monster of its head alone while the head slot holds a cell, and as 11 (no
// segment left, the state a cut that matched nothing leaves) when it is free.
void KeepFirstInRange(MonsterPede& m) {
  if (m.first < 1) m.first = 1;
  if (m.first > kMonsterHead) {
    const MonsterSegment& head = m.body[kMonsterHead];
    m.first = head.x == 0 && head.y == 0 ? kMonsterSegments : kMonsterHead;
  }
}

// Walls do not reach the cells under a monster: those carry the monster's tag,
// so a wall that changes stage while a monster lies across it leaves those
// cells alone (the wall rule stays as it is). Instead, when a segment leaves a
// cell whose remembered tag is a wall's, the cell shows that wall's current
// sign, not a blank: a wall that closed under a monster is whole again once
// the monster has gone, and no gap is left for anyone to walk through.
void FreeCell(Door& door, const MonsterSegment& segment) {
  const uint8_t under = static_cast<uint8_t>(segment.under & 0xFF);
  uint8_t shown = ' ';
  if (IsWallTag(under)) {
    const WallRecord& wall = door.items.walls[static_cast<std::size_t>(WallIndex(under))];
    shown = wall.sign[wall.stage & 1];
  }
  PutDisplay(door, shown, segment.x, segment.y);
  PutMap(door, under, segment.x, segment.y);
}

struct Ahead {
  int x = 0;
  int y = 0;
  uint8_t shown = kWallChar;
  uint8_t tag = kVoid;
};

// Monsters stay on the part of the screen that is shown, the playfield.
// Everything else (row 0 with the status line, row 24, column 79 and outside
// the planes) counts as a wall, so a map with a gap in its outer wall cannot
// lead a monster off the planes or out of sight.
Ahead LookAhead(const Door& door, int hx, int hy, DirectionCode direction) {
  const Step step = DirectionStep(direction);
  Ahead ahead;
  ahead.x = hx + step.dx;
  ahead.y = hy + step.dy;
  if (InPlayfield(ahead.x, ahead.y)) {
    ahead.shown = DisplayAt(door, ahead.x, ahead.y);
    ahead.tag = MapAt(door, ahead.x, ahead.y);
  }
  return ahead;
}

// A biting monster takes an "o" only where one of the player's body segments
// lies: a door's or wall's "o" sign is a sign like any other (biting it would
// cut the whole 'pede, since no segment lies there).
void StepMonster(Door& door, int number) {
  MonsterPede& m = *door.items.monsters[static_cast<std::size_t>(number)];
  KeepFirstInRange(m);
  // With MINLEN=0 a monster can be cut down to nothing and still hold its
  // record, and a monster that a map declares but never places has no head
  // cell at all; neither has a cell to move from, so it simply stays out of
  // play (rather than crawl from (0, 0) and die there with its reward).
  const MonsterSegment& start = m.body[kMonsterHead];
  if (m.first > kMonsterHead || (start.x == 0 && start.y == 0)) return;
  if (door.game.CurrentRoomScore() < m.threshold || !ConditionHolds(door, m.check)) return;

  for (int i = m.first; i <= kMonsterHead; ++i) {
    m.body[static_cast<std::size_t>(i - 1)] = m.body[static_cast<std::size_t>(i)];
  }
  const int hx = m.body[kMonsterHead].x;
  const int hy = m.body[kMonsterHead].y;

  Ahead ahead = LookAhead(door, hx, hy, m.direction);
  bool found = false;
  for (int tries = 0; tries < kStuckTries;) {
    if (ahead.shown == ' ' && (ahead.tag == kFloor || IsWallTag(ahead.tag) || IsTriggerTag(ahead.tag))) {
      if (m.wander == 0 || NextRandom(door) % m.wander != 0) {
        found = true;
        break;
      }
    } else if (ahead.shown == kFoodChar && m.eatsFood) {
      found = true;
      break;
    } else if (ahead.shown == kPlayerBodyChar && m.bites && door.player.HasSegmentAt(ahead.x, ahead.y, kPlayerNeck)) {
      SendLocal(door, "\x1b[2;65fc");
      found = true;
      break;
    }
    m.direction = static_cast<DirectionCode>((NextRandom(door) % 4 + 1) * 2);  // South, West, East or North
    ahead = LookAhead(door, hx, hy, m.direction);
    ++tries;
  }

  if (!found) {
    PopupBox(door, hx - 11, hy - 1, 2, "*SCRRREEECH* *CRUNCH*");
    CutMonster(door, number, hx, hy);
    KillMonster(door, number);
    return;
  }

  if (ahead.shown == kFoodChar) {
    TakeFoodAt(door, ahead.x, ahead.y);
    if (m.first > 1) --m.first;
  } else if (IsTriggerTag(ahead.tag)) {
    FireTrigger(door, TriggerIndex(ahead.tag), hx, hy, false);
  }

  MonsterSegment& head = m.body[kMonsterHead];
  head.x = static_cast<int16_t>(ahead.x);
  head.y = static_cast<int16_t>(ahead.y);

  if (ahead.shown == kPlayerBodyChar) {
    // A later bite in the same tick never turns an Eaten back into Playing.
    if (CutPlayerPede(door, ahead.x, ahead.y) == RoomEnd::Eaten) door.game.roomEnd = RoomEnd::Eaten;
    Redraw(door);
    PopupBox(door, ahead.x - 4, ahead.y - 1, 2, "*CHOMP*");
  }

  // The slot below the tail is emptied once its cell is given back, so that
  // a later cut (the player's bite) does not blank that cell a second time
  // over whatever has come there since, and so that a monster of length 1
  // leaves no "q" behind.
  MonsterSegment& left = m.body[static_cast<std::size_t>(m.first - 1)];
  FreeCell(door, left);
  left = MonsterSegment{};

  PutDisplay(door, kMonsterBodyChar, m.body[kMonsterHead - 1].x, m.body[kMonsterHead - 1].y);
  PutDisplay(door, kMonsterHeadChar, head.x, head.y);
  head.under = MapAt(door, head.x, head.y);
  PutMap(door, MonsterTag(number), head.x, head.y);
}

}  // namespace

void StepMonsters(Door& door) {
  for (int number = 0; number < kMonsterCount; ++number) {
    if (door.items.monsters[static_cast<std::size_t>(number)]) StepMonster(door, number);
  }
}

void CutMonster(Door& door, int number, int x, int y) {
  MonsterPede* m = Find(door, number);
  if (m == nullptr) return;
  KeepFirstInRange(*m);
  int next = kMonsterSegments;
  for (int i = m->first - 1; i <= kMonsterHead; ++i) {
    MonsterSegment& segment = m->body[static_cast<std::size_t>(i)];
    const bool bitten = segment.x == x && segment.y == y;
    FreeCell(door, segment);
    segment = MonsterSegment{};
    if (bitten) {
      next = i + 1;
      break;
    }
  }
  m->first = static_cast<uint8_t>(next);
}

void KillMonster(Door& door, int number) {
  MonsterPede* m = Find(door, number);
  if (m == nullptr) return;
  KeepFirstInRange(*m);
  for (int i = m->first; i <= kMonsterHead; ++i) FreeCell(door, m->body[static_cast<std::size_t>(i)]);
  ApplyChange(door, m->change);
  door.game.AddPoints(m->reward);
  door.items.monsters[static_cast<std::size_t>(number)].reset();
}

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/items.h"
#include "core/planes.h"
#include "core/rules.h"

namespace skarrow {

struct Door;

// Loads room `game.room` from "MAP%d.TXT", fills the planes and the room's
// records, draws the room on both screens. A file that cannot be opened ends
// the program. False when the caller declined to go on after errors; the file
// is then closed, the planes are untouched and the item tables are left reset.
// While it runs, door.mapReports holds the file's name and the 1-based number
// of the file line being handled (0 outside any line); everything it finds on
// the way (unknown items, options and flags, the Proceed question, the item
// lines it takes or skips, the layout rows and the rows the file does not
// reach) goes through ReportMapFinding, to the screens and to the door's sink.
bool LoadMap(Door& door);
// A compass word as a DirectionCode (only its first two letters count, any
// case). None for a word that is no compass word: the loader then leaves the
// direction as it was.
DirectionCode DirectionWord(std::string_view word);

// Layout lines become rows 1 to 24; columns past 79 are dropped.
inline constexpr int kLayoutRows = 24;

// The walk into a room through a door: from (x, y), kept to the playfield,
// up to 80 steps in `direction`, wrapping round the playfield (a step off one
// edge comes back at the other on the same row or column), to the first cell
// whose MapPlane value is floor or a door. True with (x, y) set to that cell.
bool WalkToEntry(const Plane& map, DirectionCode direction, int& x, int& y);

// Which of the layout's rules a character falls under.
enum class LayoutKind : uint8_t {
  Door,         // '0'-'4', a door's tag
  NoSuchDoor,   // '5'-'9': a digit that names no door, a void cell
  Wall,         // 'a'-'j', a wall's tag
  Trigger,      // 'k'-'t', a trigger's tag
  Monster,      // 'u'-'z', a monster's head, or a void cell without its @MPEDE line
  Solid,        // '#' and '+', shown as written
  Treasure,     // '$', on floor
  Start,        // 'S', the start marker, on floor
  Floor,        // ' '
  Void,         // '.'
  Mark,         // anything else: an inert mark in the MapPlane, a blank cell
};

// What one layout character enters into its cell.
struct LayoutCell {
  uint8_t map = 0;        // MapPlane value
  uint8_t display = ' ';  // DisplayPlane character, never 0
  LayoutKind kind = LayoutKind::Mark;  // the rule that made the cell
  int monster = -1;       // 0-5: the head of this monster 'pede is placed here
};
// The layout rule for one character, given the records read from the header
// (door and wall signs of their current stage, which monsters exist). Door
// digits 5-9 have no record and, like a monster letter without @MPEDE line,
// make a void cell, so no MapPlane value ever names a door that does not exist.
// Inline, as the loader's loop over a layout line takes every cell through it.
inline LayoutCell LayoutRule(const RoomItems& items, uint8_t character) {
  const auto shown = [](uint8_t sign) { return sign != 0 ? sign : uint8_t{' '}; };  // a sign of 0 shows a space
  LayoutCell cell;
  if (IsDoorTag(character)) {
    const DoorRecord& record = items.doors[DoorIndex(character)];
    cell.kind = LayoutKind::Door;
    cell.map = character;
    cell.display = shown(record.sign[record.stage != 0 ? 1 : 0]);
  } else if (character >= '0' && character <= '9') {
    cell.kind = LayoutKind::NoSuchDoor;
    cell.map = kVoid;
  } else if (IsWallTag(character)) {
    const WallRecord& record = items.walls[WallIndex(character)];
    cell.kind = LayoutKind::Wall;
    cell.map = character;
    cell.display = shown(record.sign[record.stage != 0 ? 1 : 0]);
  } else if (IsTriggerTag(character)) {
    cell.kind = LayoutKind::Trigger;
    cell.map = character;
  } else if (IsMonsterTag(character)) {
    cell.kind = LayoutKind::Monster;
    if (items.monsters[MonsterIndex(character)]) {
      cell.map = character;
      cell.display = kMonsterHeadChar;
      cell.monster = MonsterIndex(character);
    }
  } else if (IsWallChar(character)) {
    cell.kind = LayoutKind::Solid;
    cell.map = kSolid;
    cell.display = character;
  } else if (character == kTreasureChar) {
    cell.kind = LayoutKind::Treasure;
    cell.map = kFloor;
    cell.display = kTreasureChar;
  } else if (character == 'S') {
    cell.kind = LayoutKind::Start;
    cell.map = kFloor;
  } else if (character == ' ') {
    cell.kind = LayoutKind::Floor;
    cell.map = kFloor;
  } else if (character == '.') {
    cell.kind = LayoutKind::Void;
    cell.map = kVoid;
  } else {
    cell.map = character;  // an inert mark
  }
  return cell;
}

// What a MapPlane value stands for in play.
enum class MapMeaning : uint8_t { Void, Floor, Solid, Door, Wall, Trigger, Monster, TrailMark, Mark };
MapMeaning MeaningOf(uint8_t mapValue);

}  // namespace skarrow

#include "world/map_loader.h"

#include <algorithm>
#include <memory>

#include "core/door.h"
#include "core/event_log.h"
#include "core/planes.h"
#include "core/rules.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/text_reader.h"
#include "visit/exit.h"
#include "visit/input.h"
#include "world/doors.h"
#include "world/map_findings.h"
#include "world/map_options.h"

namespace skarrow {

namespace {

constexpr std::size_t kHeaderLimit = 240;
constexpr std::size_t kLayoutLimit = 81;

// One layout line becomes row `row`. Columns past the planes' width are
// dropped, whatever limit the line was read with.
void EnterLayoutLine(Door& door, std::string_view text, int row, Step back) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  ReportMapFinding(door, {.finding = MapFinding::LayoutRow, .number = row, .text = text});
  const int width = std::min(static_cast<int>(text.size()), kColumns);
  RoomItems& items = door.items;
  for (int column = 0; column < width; ++column) {
    const LayoutCell cell = LayoutRule(items, static_cast<uint8_t>(text[static_cast<std::size_t>(column)]));
    const int index = CellIndex(column, row);
    door.planes.map[index] = cell.map;
    door.planes.display[index] = cell.display;
    if (cell.kind == LayoutKind::Start) {
      // One step back from the marker may leave the planes (a marker on the
      // border); the start is kept on the playfield.
      items.start.x = static_cast<int16_t>(std::clamp(column - back.dx, kFieldLeft, kFieldRight));
      items.start.y = static_cast<int16_t>(std::clamp(row - back.dy, kFieldTop, kFieldBottom));
    }
    if (cell.monster >= 0) {
      MonsterPede& monster = *items.monsters[static_cast<std::size_t>(cell.monster)];
      monster.body.fill(MonsterSegment{});
      monster.body[kMonsterHead] = {static_cast<int16_t>(column), static_cast<int16_t>(row), ' '};
    }
  }
}

// Through a door: walk on from where the head left the last room to the
// first floor or door cell of the new one.
void PlaceAfterDoor(Door& door) {
  RoomStart& start = door.items.start;
  start.direction = door.player.direction;
  int x = door.player.Head().x;
  int y = door.player.Head().y;
  if (WalkToEntry(door.planes.map, door.player.direction, x, y)) {
    start.x = static_cast<int16_t>(x);
    start.y = static_cast<int16_t>(y);
  }
}

}  // namespace

bool WalkToEntry(const Plane& map, DirectionCode direction, int& x, int& y) {
  const Step step = DirectionStep(direction);
  // The head left the last room inside the planes; kept to the playfield, the
  // walk below wraps exactly as from a cell one off its edge.
  int cx = std::clamp(x, kFieldLeft, kFieldRight);
  int cy = std::clamp(y, kFieldTop, kFieldBottom);
  for (int i = 0; i < kWalkSteps; ++i) {
    cx += step.dx;
    cy += step.dy;
    if (cx < kFieldLeft) {
      cx = kFieldRight;
      cy -= step.dy;
    } else if (cx > kFieldRight) {
      cx = kFieldLeft;
      cy -= step.dy;
    }
    if (cy < kFieldTop) {
      cy = kFieldBottom;
      cx -= step.dx;
    } else if (cy > kFieldBottom) {
      cy = kFieldTop;
      cx -= step.dx;
    }
    if (!InPlane(cx, cy)) continue;
    const uint8_t value = map[static_cast<std::size_t>(CellIndex(cx, cy))];
    if (value == kFloor || IsDoorTag(value)) {
      x = cx;
      y = cy;
      return true;
    }
  }
  return false;
}

DirectionCode DirectionWord(std::string_view word) {
  using enum DirectionCode;
  if (word.empty()) return None;
  const char second = word.size() > 1 ? AsciiUpper(word[1]) : '\0';
  switch (AsciiUpper(word[0])) {
    case 'E': return East;
    case 'W': return West;
    case 'N': return second == 'E' ? NorthEast : second == 'W' ? NorthWest : North;
    case 'S': return second == 'E' ? SouthEast : second == 'W' ? SouthWest : South;
    default: return None;
  }
}

MapMeaning MeaningOf(uint8_t value) {
  if (value == kVoid) return MapMeaning::Void;
  if (value == kFloor) return MapMeaning::Floor;
  if (value == kSolid) return MapMeaning::Solid;
  if (value == kTrailMark) return MapMeaning::TrailMark;
  if (IsDoorTag(value)) return MapMeaning::Door;
  if (IsWallTag(value)) return MapMeaning::Wall;
  if (IsTriggerTag(value)) return MapMeaning::Trigger;
  if (IsMonsterTag(value)) return MapMeaning::Monster;
  return MapMeaning::Mark;
}

bool LoadMap(Door& door) {
  ResetRoomItems(door);
  MapReports& reports = door.mapReports;
  reports.file = Format("MAP%d.TXT", door.game.room);
  reports.line = 0;
  const std::string& fileName = reports.file;
  std::unique_ptr<InputFile> file;
  int error = 0;
  if (door.platform.OpenRead(fileName, Share::DenyNone, file, error) != OpenStatus::Ok || !file) {
    const std::string message =
        Format("\nError %d reading map file \"%s\"! Terminating Skarrowpit...", error, fileName.c_str());
    SendBoth(door, message);
    LogMapError(door, message);
    SetVisitEnd(door, VisitEnd::Error);
    door.platform.SleepMs(kPauseMs);
    SendBoth(door, "\x1b[2J");
    ExitDoor(door);
  }
  TextReader reader(*file);
  MapReading reading{door, reader};
  // The start marker is one step behind in the direction the 'pede had when
  // the load began; the room's own DIR= plays no part in it.
  const Step back = DirectionStep(door.player.direction);

  SendLocal(door, "\x1b[2J");

  std::string line;
  ReadMapLine(reading, line, kHeaderLimit);
  while (!line.empty() && (line[0] == '@' || line[0] == ';')) {
    if (line[0] == '@') HandleItemLine(reading, line);
    ReadMapLine(reading, line, kHeaderLimit);
  }
  const int firstLayoutLine = reports.line;

  if (reading.errorMark) {
    reports.line = 0;
    Report(reading, {.finding = MapFinding::ProceedQuestion});
    if (!AskYesNo(door)) {
      file.reset();
      // Nothing of the half-read room stays in the tables; the planes still
      // hold whatever was there before.
      ResetRoomItems(door);
      return false;
    }
    reports.line = firstLayoutLine;
  }

  ClearScreen(door);
  SendBoth(door, "\x1b[1;1f\x1b[7m" + std::string(kColumns - 1, ' ') + "\x1b[0m");
  door.planes.map.fill(kVoid);

  // The header's last read found no line when the file ended inside the header.
  int rows = 0;
  if (!line.empty()) {
    for (rows = 1;; ++rows) {
      EnterLayoutLine(door, line, rows, back);
      if (rows == kLayoutRows || reader.AtEnd()) break;  // lines after the 24th stay unread
      ReadMapLine(reading, line, kLayoutLimit);
    }
  }
  file.reset();
  reports.line = 0;
  if (rows < kLayoutRows) ReportMapFinding(door, {.finding = MapFinding::MissingRows, .number = rows + 1});

  StepDoors(door);
  if (door.game.previousRoom != 0) PlaceAfterDoor(door);
  Redraw(door);
  return true;
}

}  // namespace skarrow

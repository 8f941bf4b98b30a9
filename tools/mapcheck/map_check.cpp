#include "map_check.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "check_platform.h"
#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/player.h"
#include "terminal/box.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/text_reader.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace skarrow {

namespace {

constexpr int kLastRoom = 255;       // a door's destination is 8 bits wide
constexpr std::size_t kLongName = 30; // a caller name that "@N" may well stand for
constexpr int kLeaksShown = 6;        // leak reports per room, the rest are summed up
// The flood tries each of these from a cell and looks only at the cell it steps to. Two solid
// cells that touch just at their corners therefore do not close a wall.
constexpr std::array<DirectionCode, 8> kDirections{
    DirectionCode::SouthWest, DirectionCode::South, DirectionCode::SouthEast, DirectionCode::West,
    DirectionCode::East,      DirectionCode::NorthWest, DirectionCode::North, DirectionCode::NorthEast};

const char* DirectionName(DirectionCode direction) {
  switch (direction) {
    case DirectionCode::SouthWest: return "down-left";
    case DirectionCode::South: return "down";
    case DirectionCode::SouthEast: return "down-right";
    case DirectionCode::West: return "left";
    case DirectionCode::East: return "right";
    case DirectionCode::NorthWest: return "up-left";
    case DirectionCode::North: return "up";
    case DirectionCode::NorthEast: return "up-right";
    default: return "nowhere";
  }
}

// Tighter than InPlane: a cell such as one in row 0 belongs to the plane but not to the playfield.
bool OffField(int x, int y) {
  return x < kFieldLeft || x > kFieldRight || y < kFieldTop || y > kFieldBottom;
}

// Shown characters that end the 'pede when its head meets them: at the start
// of a room, or through a door, it may be short, too short to bite.
bool Crashes(uint8_t shown) { return CrashesHead(shown, false); }

// At most this many findings about single item lines (or @DEFFLAG lines)
// are listed per file; the rest are counted and summed up in one line. A
// file of millions of broken lines is reported in a few kilobytes.
constexpr int kLineFindingsListed = 100;

// A line of a file as far as the checker looks at it: its first characters
// (no line feed), and whether anything but spaces follows them.
struct LineHead {
  std::string text;
  bool inkBeyond = false;

  bool Ink(std::size_t from) const { return text.find_first_not_of(' ', from) != std::string::npos || inkBeyond; }
};

// Reads `file` in text mode, as the game does, and hands each line (its
// 1-based number, counted as the loader counts lines, and its head of at
// most `width` characters) to `take` until the file ends or `take` answers
// false. Only the head is ever held, however long the line.
template <typename Take>
void ScanLines(InputFile& file, std::size_t width, Take take) {
  TextReader reader(file);
  LineHead head;
  int number = 0;
  bool begun = false;
  for (;;) {
    const int c = reader.Get();
    if (c < 0 || c == '\n') {
      if (c < 0 && !begun) return;
      if (!take(++number, head) || c < 0) return;
      head.text.clear();
      head.inkBeyond = false;
      begun = false;
      continue;
    }
    begun = true;
    if (head.text.size() < width) {
      head.text.push_back(static_cast<char>(c));
    } else if (c != ' ') {
      head.inkBeyond = true;
    }
  }
}

// Where the loader found the room's item lines and layout rows.
struct LineIndex {
  std::vector<int> layoutLine;               // file line of each layout row, rows 1 upwards
  std::vector<LineHead> layout;              // layout rows 1 upwards, as written (the planes' width of them)
  std::array<int, kDoorCount> doorLine{};    // first @DOOR line of each door
  std::array<int, kWallCount> wallLine{};
  std::array<int, kTriggerCount> triggerLine{};  // last @TRIG line (it replaces earlier ones)
  std::array<int, kMonsterCount> monsterLine{};  // last @MPEDE line
  std::vector<int> eventLines;               // the @EVENT lines the loader takes
  int firstStartLine = 0;                    // the first and the last @START line
  int lastStartLine = 0;
};

// A room as the loader left it.
struct Room {
  int number = 0;
  std::string file;
  // present says that the file exists, loaded that LoadMap built the room. The planes and records
  // below are filled only for a loaded room, so test loaded before using them.
  bool present = false;
  bool loaded = false;
  // map tells what a cell means (a door, a wall, a trigger), display the character it shows. Both
  // are indexed by CellIndex.
  Plane map{};
  Plane display{};
  std::array<DoorRecord, kDoorCount> doors{};
  std::array<WallRecord, kWallCount> walls{};
  std::array<bool, kMonsterCount> monsters{};
  std::vector<std::pair<int, int>> monsterHeads;
  RoomStart start{};
  bool hasStartMarker = false;
  LineIndex lines;
};

// When a report is made. Reports are listed by file, then by line, and the
// reports of one line in the order of these phases.
enum class Phase : uint8_t { LoaderFindings, ItemLines, Records, Layout, Explore, Summary };

class Checker : private MapReportSink {
 public:
  explicit Checker(const std::string& folder) : platform_(folder), door_(platform_) {
    // The loader reports through this pointer, so it is set before the first ReadParameters or
    // LoadMap. It points to this object, which therefore must not be copied or moved.
    door_.mapReports.sink = this;
    door_.caller.doorMode = kLocal;
  }

  CheckResult Run();

 private:
  // The loader's findings are handled as they come, none is kept: a room's
  // file may hold any number of item lines.
  void Take(const MapReport& report) override;

  struct Found {
    int order;
    Phase phase;  // Summary: what is not listed, already counted
    CheckReport report;
  };
  // What is not listed of a file's findings about single lines.
  struct Unlisted {
    int listed = 0;
    int errors = 0;
    int warnings = 0;
  };
  void Report(int order, Phase phase, const std::string& file, int line, bool error, std::string text) {
    found_.push_back({order, phase, CheckReport{file, line, error, std::move(text)}});
  }
  void Report(int order, const std::string& file, int line, bool error, std::string text) {
    Report(order, phase_, file, line, error, std::move(text));
  }
  // A report about one line, of which a file may hold any number: only the
  // first kLineFindingsListed of a file are kept, the rest are counted.
  // `text()` gives the words, and is called only for a report that is kept.
  template <typename Text>
  void ReportLine(int order, Phase phase, const std::string& file, int line, bool error, Text&& text) {
    Unlisted& unlisted = unlisted_[static_cast<std::size_t>(order)];
    if (unlisted.listed == kLineFindingsListed) {
      ++(error ? unlisted.errors : unlisted.warnings);
      return;
    }
    ++unlisted.listed;
    Report(order, phase, file, line, error, std::forward<Text>(text)());
  }
  void Error(const Room& room, int line, std::string text) {
    Report(room.number, room.file, line, true, std::move(text));
  }
  void Warn(const Room& room, int line, std::string text) {
    Report(room.number, room.file, line, false, std::move(text));
  }
  template <typename Text>
  void LineError(const Room& room, int line, Phase phase, Text&& text) {
    ReportLine(room.number, phase, room.file, line, true, std::forward<Text>(text));
  }
  template <typename Text>
  void LineWarning(const Room& room, int line, Phase phase, Text&& text) {
    ReportLine(room.number, phase, room.file, line, false, std::forward<Text>(text));
  }
  // The file line of a layout row; 0 for a row that the file does not reach.
  int LayoutLine(const Room& room, int row) const {
    const std::vector<int>& lines = room.lines.layoutLine;
    return row >= 1 && static_cast<std::size_t>(row) <= lines.size() ? lines[static_cast<std::size_t>(row - 1)] : 0;
  }

  void CheckParameters();
  void LoadRoom(Room& room);
  // A finding of the loader: where the room's lines are, and what is wrong
  // with them.
  void IndexLine(Room& room, const MapReport& found);
  void ReportLoaderFinding(const Room& room, const MapReport& found);
  void CheckItemLine(const Room& room, const MapReport& found);
  // The layout rows as the file holds them, past what the loader read.
  void ReadLayoutRows(Room& room);
  void CheckRecords(Room& room);
  void CheckLayout(Room& room);
  void CheckStart(const Room& room);
  void Explore();

  // The flood over the cells a head can stand on.
  bool Passable(const Room& room, int index) const;
  bool PassOverDoor(const DoorRecord& record) const {
    return std::any_of(record.sign.begin(), record.sign.end(),
                       [](uint8_t s) { return s != ' ' && !IsWallChar(s); });
  }
  bool CanOpen(const DoorRecord& record) const {
    return record.sign[0] == ' ' || record.sign[1] == ' ';
  }
  // The player's cells lead on through doors; a monster's only show where
  // it can crawl.
  void Visit(int room, int index, bool player = true);
  void Approach(int room, int doorIndex, DirectionCode direction);
  void Enter(int fromRoom, int doorIndex, DirectionCode direction);

  CheckPlatform platform_;
  Door door_;
  Room* loading_ = nullptr;  // the room the loader reads
  // The @TRIG and @MPEDE line that declared each letter so far in it.
  std::array<int, kTriggerCount> triggerSeen_{};
  std::array<int, kMonsterCount> monsterSeen_{};
  Phase phase_ = Phase::LoaderFindings;
  std::vector<Found> found_;
  std::array<Unlisted, kLastRoom + 1> unlisted_{};  // by order: 0 the parameters, then the rooms
  // Indexed by room number. Slot 0 is never filled and stays not present, since DEST=0 means the
  // way out and not a room.
  std::array<Room, kLastRoom + 1> rooms_{};

  std::array<std::vector<uint8_t>, kLastRoom + 1> visited_{};  // bit 1: player, bit 2: monster
  std::array<bool, kLastRoom + 1> reached_{};
  std::array<std::set<int>, kLastRoom + 1> leaks_{};
  struct Work {
    int room;
    int index;
    bool player;
  };
  std::deque<Work> work_;
  std::set<std::tuple<int, int, DirectionCode>> approaches_;
  std::set<std::pair<int, int>> doorsReported_;
  bool escapeReached_ = false;
  std::vector<RoomWay> ways_;
  std::vector<int> unreachable_;
};

void Checker::CheckParameters() {
  const std::string file = "PEDEPARM.TXT";
  if (!ReadParameters(door_)) {
    Report(0, file, 0, false,
           "the parameters file cannot be read: every flag name in the maps counts as unknown");
    return;
  }
  // The line of each @DEFFLAG definition that the game takes, for the
  // reports below; each one past those is reported as it is found. The file
  // is read again with the game's own line limit, so lines and tokens are
  // the ones the game saw.
  std::array<int, kMaxFlagNames> definitionLine{};
  std::size_t definitions = 0;
  std::unique_ptr<InputFile> input;
  int error = 0;
  if (platform_.OpenRead(file, Share::DenyNone, input, error) == OpenStatus::Ok && input) {
    std::string rest;
    std::string token;
    ScanLines(*input, kParameterLineLimit, [&](int line, const LineHead& head) {
      rest = head.text;
      NextToken(rest, token, ' ');
      if (!SameWordAnyCase(token, "@DEFFLAG")) return true;
      if (definitions < kMaxFlagNames) {
        definitionLine[definitions++] = line;
      } else {
        ReportLine(0, Phase::LoaderFindings, file, line, false,
                   [] { return std::string("only 32 flags are taken: this @DEFFLAG is ignored"); });
      }
      return true;
    });
  }
  auto lineOf = [&](std::size_t k) { return k < definitions ? definitionLine[k] : 0; };
  const FlagNames& names = door_.flagNames;
  for (std::size_t k = 0; k < names.count; ++k) {
    const std::string& name = names.names[k];
    if (name.empty()) {
      Report(0, file, lineOf(k), false,
             Format("@DEFFLAG without a name uses up flag %zu; no map can name it", k + 1));
      continue;
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (SameWordAnyCase(names.names[j], name)) {
        Report(0, file, lineOf(k), false,
               Format("flag \"%s\" is defined twice: maps always reach the first definition",
                      name.c_str()));
        break;
      }
    }
  }
  if (names.count == kMaxFlagNames) {
    Report(0, file, lineOf(kMaxFlagNames - 1), false,
           Format("the 32nd flag \"%s\" has no bit of its own: it shares bit 0 with every unknown name",
                  names.names[kMaxFlagNames - 1].c_str()));
  }
}

void Checker::Take(const MapReport& report) {
  if (loading_ == nullptr) return;
  IndexLine(*loading_, report);
  ReportLoaderFinding(*loading_, report);
  CheckItemLine(*loading_, report);
}

void Checker::IndexLine(Room& room, const MapReport& found) {
  LineIndex& index = room.lines;
  const std::size_t n = static_cast<std::size_t>(found.number);
  if (found.finding == MapFinding::LayoutRow) {
    // The row as the loader read it, until ReadLayoutRows finds it in the file.
    index.layoutLine.push_back(found.line);
    index.layout.push_back(LineHead{std::string(found.text.substr(0, kColumns)), false});
  }
  if (found.finding != MapFinding::Item) return;
  switch (found.section) {
    case MapSection::Door:
      if (index.doorLine[n] == 0) index.doorLine[n] = found.line;
      break;
    case MapSection::Wall:
      if (index.wallLine[n] == 0) index.wallLine[n] = found.line;
      break;
    case MapSection::Trig:
      index.triggerLine[n] = found.line;
      break;
    case MapSection::Mpede:
      index.monsterLine[n] = found.line;
      break;
    case MapSection::Event:
      if (index.eventLines.size() < static_cast<std::size_t>(kEventCount)) index.eventLines.push_back(found.line);
      break;
    case MapSection::Start:
      if (index.firstStartLine == 0) index.firstStartLine = found.line;
      index.lastStartLine = found.line;
      break;
    case MapSection::None:
      break;
  }
}

void Checker::ReportLoaderFinding(const Room& room, const MapReport& found) {
  constexpr Phase kPhase = Phase::LoaderFindings;
  switch (found.finding) {
    case MapFinding::UnknownItem:
      if (found.section == MapSection::Event) {
        LineError(room, found.line, kPhase,
                  [] { return std::string("a sixth @EVENT is not taken: a room holds at most five events"); });
      } else {
        LineError(room, found.line, kPhase,
                  [&] { return Format("unrecognized item \"%s\"", std::string(found.text).c_str()); });
      }
      break;
    case MapFinding::UnknownOption:
      LineError(room, found.line, kPhase, [&] {
        return Format("unrecognized %s option \"%s\"", SectionWord(found.section), std::string(found.text).c_str());
      });
      break;
    case MapFinding::UnknownFlag:
      LineError(room, found.line, kPhase, [&] {
        return found.text.empty() ? std::string("a flag list names an empty flag (a mark without a name)")
                                  : Format("unknown flag \"%s\"", std::string(found.text).c_str());
      });
      break;
    default:
      break;
  }
}

void Checker::CheckItemLine(const Room& room, const MapReport& found) {
  constexpr Phase kPhase = Phase::ItemLines;
  // The letters of each item kind's CHAR=.
  auto letters = [](MapSection section) -> std::pair<uint8_t, uint8_t> {
    switch (section) {
      case MapSection::Wall: return {kFirstWallTag, WallTag(kWallCount - 1)};
      case MapSection::Trig: return {kFirstTriggerTag, TriggerTag(kTriggerCount - 1)};
      default: return {kFirstMonsterTag, MonsterTag(kMonsterCount - 1)};
    }
  };
  const int line = found.line;
  const char* word = SectionWord(found.section);
  switch (found.finding) {
    case MapFinding::NoCharOption:
      LineError(room, line, kPhase, [&] { return Format("@%s line skipped: its first option must be CHAR=", word); });
      break;
    case MapFinding::CharOutOfRange:
      LineError(room, line, kPhase, [&] {
        if (found.section == MapSection::Door) {
          return Format("door %d does not exist (doors are 0 to 4): the line is skipped", found.number);
        }
        const auto [first, last] = letters(found.section);
        return Format("@%s line skipped: CHAR= must be a letter from %c to %c", word, first, last);
      });
      break;
    case MapFinding::Item: {
      const std::size_t k = static_cast<std::size_t>(found.number);
      if (found.section == MapSection::Trig) {
        if (triggerSeen_[k] != 0) {
          LineWarning(room, line, kPhase, [&] {
            return Format("trigger %c is declared again: this line replaces line %d", TriggerTag(k), triggerSeen_[k]);
          });
        }
        triggerSeen_[k] = line;
      } else if (found.section == MapSection::Mpede) {
        if (monsterSeen_[k] != 0) {
          LineWarning(room, line, kPhase, [&] {
            return Format("monster %c is declared again: this line replaces line %d", MonsterTag(k), monsterSeen_[k]);
          });
        }
        monsterSeen_[k] = line;
      }
      break;
    }
    case MapFinding::EmptySign:
      LineError(room, line, kPhase, [&] {
        return Format("%s is empty: a sign needs a character (it shows as a space)", std::string(found.text).c_str());
      });
      break;
    default:
      break;
  }
}

void Checker::ReadLayoutRows(Room& room) {
  LineIndex& index = room.lines;
  if (index.layoutLine.empty()) return;
  std::unique_ptr<InputFile> input;
  int error = 0;
  if (platform_.OpenRead(room.file, Share::DenyNone, input, error) != OpenStatus::Ok || !input) return;
  std::size_t next = 0;
  ScanLines(*input, static_cast<std::size_t>(kColumns), [&](int line, const LineHead& head) {
    while (next < index.layoutLine.size() && index.layoutLine[next] == line) index.layout[next++] = head;
    return next < index.layoutLine.size();
  });
}

void Checker::CheckRecords(Room& room) {
  const RoomItems& items = door_.items;
  const LineIndex& lines = room.lines;
  auto checkMessage = [&](const std::string& message, int line, const char* what) {
    if (message.size() > kBoxMessageLimit) {
      Error(room, line,
            Format("the %s's message is %zu characters long; a box shows %zu", what, message.size(), kBoxMessageLimit));
      return;
    }
    std::size_t names = 0;
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at + 1)) {
      if (at + 1 < message.size() && AsciiUpper(message[at + 1]) == 'N') ++names;
    }
    if (names > 0 && message.size() - 2 * names + names * kLongName > kBoxMessageLimit) {
      Warn(room, line,
           Format("with a caller name of %zu characters the %s's message passes %zu and is cut", kLongName, what,
                  kBoxMessageLimit));
    }
  };
  for (std::size_t k = 0; k < items.triggers.size(); ++k) {
    if (items.triggers[k]) checkMessage(items.triggers[k]->message, lines.triggerLine[k], "trigger");
  }
  for (int k = 0; k < items.eventCount; ++k) {
    const EventRecord& event = *items.events[static_cast<std::size_t>(k)];
    const int line = static_cast<std::size_t>(k) < lines.eventLines.size() ? lines.eventLines[static_cast<std::size_t>(k)] : 0;
    checkMessage(event.message, line, "event");
    if (event.foodFrequency == 1) Warn(room, line, "FREQ=1 places no food at all (only 2 and more do)");
  }
  if (items.food.frequency == 1) {
    Warn(room, lines.lastStartLine, "FREQ=1 places no food at all (only 2 and more do)");
  }
  for (std::size_t k = 0; k < items.monsters.size(); ++k) {
    if (!items.monsters[k]) continue;
    const MonsterPede& monster = *items.monsters[k];
    room.monsters[k] = true;
    if (monster.wander == 1) {
      Warn(room, lines.monsterLine[k],
           Format("monster %c has RANDNAV=1: it never takes a free cell and dies at its first move",
                  MonsterTag(k)));
    }
    const MonsterSegment& head = monster.body[kMonsterHead];
    if (head.x != 0 || head.y != 0) room.monsterHeads.emplace_back(head.x, head.y);
  }
}

void Checker::CheckLayout(Room& room) {
  const LineIndex& lines = room.lines;
  std::array<int, kDoorCount> doorCells{};
  std::array<int, kWallCount> wallCells{};
  std::array<int, kTriggerCount> triggerCells{};
  std::array<int, kMonsterCount> monsterCells{};
  std::set<char> reported;
  bool wideReported = false;
  int starts = 0;
  for (std::size_t r = 0; r < lines.layout.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    const int line = LayoutLine(room, row);
    const LineHead& head = lines.layout[r];
    const std::string& text = head.text;
    const std::size_t width = std::min<std::size_t>(text.size(), kColumns);
    if (row == kLayoutRows && head.Ink(0)) {
      Warn(room, line, "a 24th layout line is never shown (the playfield is rows 1 to 23)");
    }
    if (!wideReported && head.Ink(static_cast<std::size_t>(kVisibleColumns))) {
      Warn(room, line, "the layout line is wider than 79 columns: the rest is never shown");
      wideReported = true;
    }
    for (std::size_t c = 0; c < width; ++c) {
      const char ch = text[c];
      const auto tag = static_cast<uint8_t>(ch);
      const int column = static_cast<int>(c);
      auto once = [&](const std::string& message, bool error) {
        if (!reported.insert(ch).second) return;
        if (error) {
          Error(room, line, message);
        } else {
          Warn(room, line, message);
        }
      };
      // The loader's own rule says what the character is; the room's item
      // lines say whether it has its record.
      switch (LayoutRule(door_.items, tag).kind) {
        case LayoutKind::Door:
          ++doorCells[DoorIndex(tag)];
          if (lines.doorLine[DoorIndex(tag)] == 0) {
            once(Format("door %c has no @DOOR line: it shows a space and leads out of the catacombs", ch), true);
          }
          break;
        case LayoutKind::NoSuchDoor:
          once(Format("digit %c at column %d has no door (doors are 0 to 4): the cell is void", ch, column), true);
          break;
        case LayoutKind::Wall:
          ++wallCells[WallIndex(tag)];
          if (lines.wallLine[WallIndex(tag)] == 0) {
            once(Format("wall %c has no @WALL line: its cells are plain floor", ch), false);
          }
          break;
        case LayoutKind::Trigger:
          ++triggerCells[TriggerIndex(tag)];
          if (lines.triggerLine[TriggerIndex(tag)] == 0) {
            once(Format("trigger %c has no @TRIG line: stepping on it does nothing", ch), false);
          }
          break;
        case LayoutKind::Monster:
          ++monsterCells[MonsterIndex(tag)];
          if (!room.monsters[MonsterIndex(tag)]) {
            once(Format("monster %c has no @MPEDE line: its cell is void", ch), false);
          }
          break;
        case LayoutKind::Start:
          ++starts;
          break;
        default:
          break;
      }
    }
  }
  room.hasStartMarker = starts > 0;
  if (starts > 1) Warn(room, 0, "the layout holds more than one 'S': the last one counts");
  if (room.number == 1 && starts == 0) Error(room, 0, "room 1 has no start marker 'S'");
  for (std::size_t k = 0; k < doorCells.size(); ++k) {
    if (lines.doorLine[k] != 0 && doorCells[k] == 0) {
      Error(room, lines.doorLine[k], Format("door %zu has a @DOOR line but no cell in the layout", k));
    }
  }
  for (std::size_t k = 0; k < wallCells.size(); ++k) {
    if (lines.wallLine[k] != 0 && wallCells[k] == 0) {
      Warn(room, lines.wallLine[k], Format("wall %c has no cell in the layout", WallTag(k)));
    }
  }
  for (std::size_t k = 0; k < triggerCells.size(); ++k) {
    if (lines.triggerLine[k] != 0 && triggerCells[k] == 0) {
      Warn(room, lines.triggerLine[k], Format("trigger %c has no cell in the layout", TriggerTag(k)));
    }
  }
  for (std::size_t k = 0; k < monsterCells.size(); ++k) {
    if (!room.monsters[k]) continue;
    if (monsterCells[k] == 0) {
      Warn(room, lines.monsterLine[k], Format("monster %c has no cell in the layout", MonsterTag(k)));
    } else if (monsterCells[k] > 1) {
      Warn(room, lines.monsterLine[k],
           Format("monster %c is placed %d times: only the last cell is its head, the others are a stone Q",
                  MonsterTag(k), monsterCells[k]));
    }
  }
}

void Checker::LoadRoom(Room& room) {
  loading_ = &room;
  triggerSeen_ = {};
  monsterSeen_ = {};
  door_.game = GameState{};
  door_.game.room = static_cast<int16_t>(room.number);
  door_.gameFlags = 0;
  door_.player = PlayerPede{};
  door_.planes = Planes{};
  try {
    room.loaded = LoadMap(door_);
  } catch (const CheckerExit&) {
    loading_ = nullptr;
    Error(room, door_.mapReports.line, "the game ends the program while loading this room");
    return;
  }
  loading_ = nullptr;
  if (!room.loaded) {
    Error(room, 0, "the loader did not build the room");
    return;
  }
  room.map = door_.planes.map;
  room.display = door_.planes.display;
  room.doors = door_.items.doors;
  room.walls = door_.items.walls;
  room.start = door_.items.start;
  ReadLayoutRows(room);
  phase_ = Phase::Records;
  CheckRecords(room);
  phase_ = Phase::Layout;
  CheckLayout(room);
  phase_ = Phase::LoaderFindings;
}

bool Checker::Passable(const Room& room, int index) const {
  const uint8_t value = room.map[static_cast<std::size_t>(index)];
  switch (MeaningOf(value)) {
    case MapMeaning::Solid:
      return false;
    case MapMeaning::Door:
      return PassOverDoor(room.doors[DoorIndex(value)]);
    case MapMeaning::Wall: {
      const WallRecord& wall = room.walls[WallIndex(value)];
      return !IsWallChar(wall.sign[0]) || !IsWallChar(wall.sign[1]);
    }
    default:
      // Floor, void, triggers, monsters and inert marks all show a space or
      // a treasure: the player's head goes over them.
      return true;
  }
}

void Checker::Visit(int room, int index, bool player) {
  std::vector<uint8_t>& seen = visited_[static_cast<std::size_t>(room)];
  // The marks of a room are allocated at its first visit; an empty vector means that nobody has
  // been there.
  if (seen.empty()) seen.assign(kPlaneSize, 0);
  // Player and monster have separate bits, because only a player's cell leads on through doors. A
  // cell a monster reached first must still be queued when the player gets there.
  const uint8_t bit = player ? 1 : 2;
  if ((seen[static_cast<std::size_t>(index)] & bit) != 0) return;
  seen[static_cast<std::size_t>(index)] = static_cast<uint8_t>(seen[static_cast<std::size_t>(index)] | bit);
  work_.push_back(Work{room, index, player});
}

// Follows a door that the player can run into from a given direction. It ends at the way out, at a
// missing room or in Enter, which may call it again for a door in the next room.
void Checker::Approach(int room, int doorIndex, DirectionCode direction) {
  // Besides saving work this ends the recursion: two doors that lead straight onto each other
  // would otherwise call Approach and Enter without end.
  if (!approaches_.emplace(room, doorIndex, direction).second) return;
  const Room& from = rooms_[static_cast<std::size_t>(room)];
  const int number = DoorIndex(from.map[static_cast<std::size_t>(doorIndex)]);
  const DoorRecord& record = from.doors[static_cast<std::size_t>(number)];
  if (!CanOpen(record)) return;
  if (record.dest == 0) {
    escapeReached_ = true;
    return;
  }
  const Room& to = rooms_[record.dest];
  if (!to.present) {
    // The same door can be approached from several cells and directions; the missing file is
    // reported once for each door.
    if (doorsReported_.emplace(room, number).second) {
      Error(from, from.lines.doorLine[static_cast<std::size_t>(number)],
            Format("door %d leads to room %d, but there is no MAP%d.TXT", number, record.dest, record.dest));
    }
    return;
  }
  // A room that is present but failed to load was reported by LoadRoom, so nothing is added here.
  if (to.loaded) Enter(room, doorIndex, direction);
}

// The way in through a door, as the loader and the start of the 'pede do it:
// walk on from the door's cell, wrapping round the playfield, to the first
// floor or door cell; then on while the cell shows something; then the first
// step in the direction of travel.
void Checker::Enter(int fromRoom, int doorIndex, DirectionCode direction) {
  const Room& from = rooms_[static_cast<std::size_t>(fromRoom)];
  const int number = DoorIndex(from.map[static_cast<std::size_t>(doorIndex)]);
  const int doorLine = from.lines.doorLine[static_cast<std::size_t>(number)];
  const Room& to = rooms_[from.doors[static_cast<std::size_t>(number)].dest];
  reached_[static_cast<std::size_t>(to.number)] = true;
  ways_.push_back(RoomWay{fromRoom, number, doorIndex % kColumns, doorIndex / kColumns,
                          static_cast<int>(direction), to.number});
  const Step step = DirectionStep(direction);
  int x = doorIndex % kColumns;
  int y = doorIndex / kColumns;
  const bool placed = WalkToEntry(to.map, direction, x, y);
  const std::string way = Format("through door %d moving %s", number, DirectionName(direction));
  if (!placed) {
    Error(from, doorLine,
          Format("%s, the 'pede finds no floor or door cell in %s to come out on", way.c_str(), to.file.c_str()));
    return;
  }
  for (int i = 0; i < kWalkSteps && to.display[static_cast<std::size_t>(CellIndex(x, y))] != ' '; ++i) {
    if (!InPlane(x + step.dx, y + step.dy)) break;
    x += step.dx;
    y += step.dy;
  }
  const int nx = x + step.dx;
  const int ny = y + step.dy;
  if (OffField(nx, ny)) {
    Error(from, doorLine,
          Format("%s, the 'pede comes out in %s at column %d, row %d and steps off the playfield", way.c_str(),
                 to.file.c_str(), x, y));
    return;
  }
  const int next = CellIndex(nx, ny);
  const uint8_t shown = to.display[static_cast<std::size_t>(next)];
  const uint8_t value = to.map[static_cast<std::size_t>(next)];
  if (IsDoorTag(value)) {
    Approach(to.number, next, direction);
    return;
  }
  if (Crashes(shown)) {
    Warn(from, doorLine,
         Format("%s, the 'pede comes out in %s at column %d, row %d and its first step hits '%c'", way.c_str(),
                to.file.c_str(), x, y, shown));
  }
  if (Passable(to, next)) Visit(to.number, next);
}

void Checker::CheckStart(const Room& room) {
  if (!room.hasStartMarker) return;
  const DirectionCode direction = room.start.direction;
  const Step step = DirectionStep(direction);
  int x = room.start.x;
  int y = room.start.y;
  for (int i = 0; i < kWalkSteps && room.display[static_cast<std::size_t>(CellIndex(x, y))] != ' '; ++i) {
    if (!InPlane(x + step.dx, y + step.dy)) break;
    x += step.dx;
    y += step.dy;
  }
  Visit(room.number, CellIndex(x, y));
  for (int i = 1; i <= 3; ++i) {
    const int ax = x + i * step.dx;
    const int ay = y + i * step.dy;
    const bool off = OffField(ax, ay);
    const uint8_t shown = off ? kWallChar : room.display[static_cast<std::size_t>(CellIndex(ax, ay))];
    if (!off && !Crashes(shown)) continue;
    const std::string text =
        Format("the 'pede starts at column %d, row %d moving %s and hits '%c' after %d step%s", x, y,
               DirectionName(direction), shown, i, i == 1 ? "" : "s");
    if (i == 1) {
      Error(room, room.lines.firstStartLine, text);
    } else {
      Warn(room, room.lines.firstStartLine, text);
    }
    break;
  }
}

void Checker::Explore() {
  const Room& first = rooms_[1];
  if (!first.present) {
    Report(1, "MAP1.TXT", 0, true, "there is no MAP1.TXT, the room every game begins in");
    return;
  }
  if (!first.loaded) return;
  reached_[1] = true;
  CheckStart(first);
  for (const Room& room : rooms_) {
    if (!room.loaded) continue;
    for (const auto& [x, y] : room.monsterHeads) Visit(room.number, CellIndex(x, y), false);
  }
  while (!work_.empty()) {
    const auto [number, index, player] = work_.front();
    work_.pop_front();
    const Room& room = rooms_[static_cast<std::size_t>(number)];
    const int x = index % kColumns;
    const int y = index / kColumns;
    for (DirectionCode direction : kDirections) {
      const Step step = DirectionStep(direction);
      const int nx = x + step.dx;
      const int ny = y + step.dy;
      if (OffField(nx, ny)) {
        leaks_[static_cast<std::size_t>(number)].insert(index);
        continue;
      }
      const int next = CellIndex(nx, ny);
      const uint8_t value = room.map[static_cast<std::size_t>(next)];
      if (player && IsDoorTag(value)) Approach(number, next, direction);
      if (Passable(room, next)) Visit(number, next, player);
    }
  }

  for (const Room& room : rooms_) {
    if (!room.present) continue;
    const std::set<int>& leaks = leaks_[static_cast<std::size_t>(room.number)];
    int shown = 0;
    for (int index : leaks) {
      if (shown++ == kLeaksShown) {
        Error(room, 0,
              Format("%zu more cells let a 'pede leave the playfield", leaks.size() - static_cast<std::size_t>(kLeaksShown)));
        break;
      }
      const int x = index % kColumns;
      const int y = index / kColumns;
      Error(room, LayoutLine(room, y),
            Format("a 'pede can leave the playfield from column %d, row %d (keep a solid wall round columns 0-78 "
                   "of rows 1-23)",
                   x, y));
    }
    if (!reached_[static_cast<std::size_t>(room.number)]) {
      unreachable_.push_back(room.number);
      Error(room, 0, Format("room %d cannot be reached from room 1", room.number));
    }
  }
  if (!escapeReached_) {
    Report(1, first.file, 0, true, "no door out of the catacombs (DEST=0) can be reached from room 1");
  }
}

CheckResult Checker::Run() {
  phase_ = Phase::LoaderFindings;
  CheckParameters();
  for (int number = 1; number <= kLastRoom; ++number) {
    Room& room = rooms_[static_cast<std::size_t>(number)];
    room.number = number;
    room.file = Format("MAP%d.TXT", number);
    room.present = platform_.Exists(room.file);
  }
  CheckResult result;
  for (Room& room : rooms_) {
    if (!room.present) continue;
    LoadRoom(room);
    ++result.roomsChecked;
  }
  phase_ = Phase::Explore;
  Explore();
  result.ways = std::move(ways_);
  result.unreachable = std::move(unreachable_);
  result.escapeReached = escapeReached_;

  for (std::size_t order = 0; order < unlisted_.size(); ++order) {
    const Unlisted& unlisted = unlisted_[order];
    result.errors += unlisted.errors;
    result.warnings += unlisted.warnings;
    if (unlisted.errors + unlisted.warnings == 0) continue;
    const std::string file = order == 0 ? std::string("PEDEPARM.TXT") : rooms_[order].file;
    std::string more;
    if (unlisted.errors > 0) more = Format("%d more error%s", unlisted.errors, unlisted.errors == 1 ? "" : "s");
    if (unlisted.warnings > 0) {
      more += Format("%s%d more warning%s", more.empty() ? "" : " and ", unlisted.warnings,
                     unlisted.warnings == 1 ? "" : "s");
    }
    const std::string text = Format("only the first %d findings about its %s lines are listed: %s",
                                    kLineFindingsListed, order == 0 ? "@DEFFLAG" : "item", more.c_str());
    found_.push_back({static_cast<int>(order), Phase::Summary, CheckReport{file, 0, unlisted.errors > 0, text}});
  }
  // The summary of a file comes after all its lines.
  auto key = [](const Found& f) {
    return std::tuple(f.order, f.phase == Phase::Summary ? 1 : 0, f.report.line, f.phase);
  };
  std::stable_sort(found_.begin(), found_.end(), [&](const Found& a, const Found& b) { return key(a) < key(b); });
  for (Found& found : found_) {
    if (found.phase != Phase::Summary) (found.report.error ? result.errors : result.warnings) += 1;
    result.reports.push_back(std::move(found.report));
  }
  return result;
}

}  // namespace

CheckResult CheckFolder(const std::string& folder) {
  // The door and its planes are large: kept off the stack.
  auto checker = std::make_unique<Checker>(folder);
  return checker->Run();
}

// Gives "MAP3.TXT:12: error: ..." for a report with a line and "MAP3.TXT: error: ..." when the
// line is 0.
std::string FormatReport(const CheckReport& report) {
  const char* kind = report.error ? "error" : "warning";
  if (report.line > 0) return Format("%s:%d: %s: %s", report.file.c_str(), report.line, kind, report.text.c_str());
  return Format("%s: %s: %s", report.file.c_str(), kind, report.text.c_str());
}

}  // namespace skarrow

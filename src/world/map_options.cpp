#include "world/map_options.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "core/door.h"
#include "core/rules.h"
#include "text/ascii.h"
#include "text/line_reader.h"
#include "text/number_text.h"
#include "text/text_reader.h"
#include "world/flags.h"
#include "world/map_findings.h"
#include "world/map_loader.h"

namespace skarrow {

namespace {

constexpr std::size_t kMessageLineLimit = 81;

// True when `token` begins with `key`, in any case.
bool HasKey(std::string_view token, std::string_view key) { return StartsWithAnyCase(token, key); }

// The DisplayPlane never holds 0, so an empty SIGN1= or SIGN2= (or one that
// begins with a NUL byte) means a space. An empty one is reported: a map
// checker tells the sysop, who most likely meant to give a sign.
uint8_t SignValue(MapReading& reading, std::string_view value) {
  if (value.empty()) {
    Report(reading, {.finding = MapFinding::EmptySign, .section = reading.section, .text = reading.option});
  }
  if (value.empty() || value[0] == '\0') return ' ';
  return static_cast<uint8_t>(value[0]);
}

bool YesValue(std::string_view value) { return !value.empty() && AsciiUpper(value[0]) == 'Y'; }

uint8_t StageValue(std::string_view value) { return (!value.empty() && value[0] == '1') ? 0 : 1; }

// A number stored in the field's width: the low bits of the value.
uint8_t Low8(std::string_view value) { return ReadNumber<uint8_t>(value, kMapNumber); }
uint16_t Low16(std::string_view value) { return ReadNumber<uint16_t>(value, kMapNumber); }
int16_t Signed16(std::string_view value) { return ReadNumber<int16_t>(value, kMapNumber); }
int32_t Number(std::string_view value) { return ReadNumber<int32_t>(value, kMapNumber); }

// A wall's delays count ticks to wait; a negative delay is taken as no wait at
// all rather than as a countdown that runs down for ever.
int16_t WallDelay(std::string_view value) { return std::max<int16_t>(Signed16(value), 0); }

// Column: one or two digits; then one separator of any kind; then the row.
// Both are kept on the screen (columns 0-79, rows 0-24), so a message placed
// from a map never starts off the planes.
void LocationValue(std::string_view value, uint8_t& column, uint8_t& row) {
  std::size_t i = 0;
  const int x = ReadNumber<int>(value, kLocationColumn, &i);
  if (i < value.size()) ++i;  // the separator
  const int32_t y = Number(value.substr(i));
  column = static_cast<uint8_t>(std::clamp(x, 0, kColumns - 1));
  row = static_cast<uint8_t>(std::clamp<int32_t>(y, 0, kRows - 1));
}

// MSG=n: the next n lines of the file are message lines; the last one becomes
// the message, cut at kMessageLimit characters (and at a NUL byte, which no
// screen can show). The options after MSG= still belong to the item line.
void MessageValue(MapReading& reading, std::string_view value, std::string& message) {
  const int32_t count = Number(value);
  const int itemLine = reading.door.mapReports.line;
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadMapLine(reading, text, kMessageLineLimit)) break;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    text.resize(std::min({text.find('\0'), text.size(), kMessageLimit}));
    message = text;
  }
  reading.door.mapReports.line = itemLine;
}

DirectionCode DirectionValue(std::string_view value, DirectionCode current) {
  const DirectionCode direction = DirectionWord(value);
  return direction != DirectionCode::None ? direction : current;
}

template <typename Record>
struct Option {
  std::string_view key;
  void (*apply)(MapReading& reading, Record& record, std::string_view value);
};

// Every remaining token of the line is an option of the record: the first key
// that the token begins with takes the rest of the token as its value.
template <typename Record, std::size_t N>
void HandleOptions(MapReading& reading, std::string& line, const std::array<Option<Record>, N>& options,
                   Record& record) {
  std::string token;
  while (NextToken(line, token, ' ') > 0) {
    reading.option = token;
    const Option<Record>* match = nullptr;
    for (const Option<Record>& option : options) {
      if (HasKey(token, option.key)) {
        match = &option;
        break;
      }
    }
    if (match == nullptr) {
      Report(reading, {.finding = MapFinding::UnknownOption, .section = reading.section, .text = token});
      continue;
    }
    match->apply(reading, record, std::string_view(token).substr(match->key.size()));
  }
  reading.option = {};
}

using R = MapReading;
using V = std::string_view;

constexpr std::array<Option<DoorRecord>, 10> kDoorOptions{{
    {"DEST=", [](R&, DoorRecord& d, V v) { d.dest = Low8(v); }},
    {"STAGE=", [](R&, DoorRecord& d, V v) { d.stage = StageValue(v); }},
    {"SCORE=", [](R&, DoorRecord& d, V v) { d.threshold[0] = Low16(v); }},
    {"SCORE2=", [](R&, DoorRecord& d, V v) { d.threshold[1] = Low16(v); }},
    {"SIGN1=", [](R& r, DoorRecord& d, V v) { d.sign[0] = SignValue(r, v); }},
    {"SIGN2=", [](R& r, DoorRecord& d, V v) { d.sign[1] = SignValue(r, v); }},
    {"DELAY=", [](R&, DoorRecord&, V) {}},
    {"DELAY2=", [](R&, DoorRecord&, V) {}},
    {"CHKFLAGS1=", [](R& r, DoorRecord& d, V v) { d.check[0] = ParseCondition(r.door, v); }},
    {"CHKFLAGS2=", [](R& r, DoorRecord& d, V v) { d.check[1] = ParseCondition(r.door, v); }},
}};

constexpr std::array<Option<WallRecord>, 10> kWallOptions{{
    {"DELAY=", [](R&, WallRecord& w, V v) { w.delay[0] = WallDelay(v); }},
    {"DELAY2=", [](R&, WallRecord& w, V v) { w.delay[1] = WallDelay(v); }},
    // A negative INITDELAY counts as not given: the wall waits its stage's delay.
    {"INITDELAY=", [](R&, WallRecord& w, V v) { w.countdown = std::max<int16_t>(Signed16(v), -1); }},
    {"SCORE=", [](R&, WallRecord& w, V v) { w.threshold[0] = Low16(v); }},
    {"SCORE2=", [](R&, WallRecord& w, V v) { w.threshold[1] = Low16(v); }},
    {"SIGN1=", [](R& r, WallRecord& w, V v) { w.sign[0] = SignValue(r, v); }},
    {"SIGN2=", [](R& r, WallRecord& w, V v) { w.sign[1] = SignValue(r, v); }},
    {"CHKFLAGS1=", [](R& r, WallRecord& w, V v) { w.check[0] = ParseCondition(r.door, v); }},
    {"CHKFLAGS2=", [](R& r, WallRecord& w, V v) { w.check[1] = ParseCondition(r.door, v); }},
    {"STAGE=", [](R&, WallRecord& w, V v) { w.stage = StageValue(v); }},
}};

constexpr std::array<Option<TriggerRecord>, 11> kTriggerOptions{{
    {"DELAY=", [](R&, TriggerRecord&, V) {}},
    {"DELAY2=", [](R&, TriggerRecord&, V) {}},
    {"MSGDELAY=", [](R&, TriggerRecord& t, V v) { t.msgDelay = Low8(v); }},
    {"SCORE=", [](R&, TriggerRecord& t, V v) { t.threshold[0] = Low16(v); }},
    {"SCORE2=", [](R&, TriggerRecord& t, V v) { t.threshold[1] = Low16(v); }},
    {"CHKFLAGS1=", [](R& r, TriggerRecord& t, V v) { t.check = ParseCondition(r.door, v); }},
    {"SETFLAGS1=", [](R& r, TriggerRecord& t, V v) { t.change = ParseChange(r.door, v); }},
    {"PLYR=", [](R&, TriggerRecord& t, V v) { t.byPlayer = YesValue(v); }},
    {"CRTR=", [](R&, TriggerRecord& t, V v) { t.byCreature = YesValue(v); }},
    {"MSGLOC=", [](R&, TriggerRecord& t, V v) { LocationValue(v, t.msgColumn, t.msgRow); }},
    {"MSG=", [](R& r, TriggerRecord& t, V v) { MessageValue(r, v, t.message); }},
}};

constexpr std::array<Option<MonsterPede>, 10> kMonsterOptions{{
    {"DIR=", [](R&, MonsterPede& m, V v) { m.direction = DirectionValue(v, m.direction); }},
    {"CHKFLAGS1=", [](R& r, MonsterPede& m, V v) { m.check = ParseCondition(r.door, v); }},
    {"SETFLAGS1=", [](R& r, MonsterPede& m, V v) { m.change = ParseChange(r.door, v); }},
    {"MINLEN=", [](R&, MonsterPede& m, V v) { m.minLength = Low8(v); }},
    {"SCORE2=", [](R&, MonsterPede& m, V v) { m.reward = Low16(v); }},
    {"SCORE=", [](R&, MonsterPede& m, V v) { m.threshold = Low16(v); }},
    {"SHROOMS=", [](R&, MonsterPede& m, V v) { m.eatsFood = YesValue(v); }},
    {"BITE=", [](R&, MonsterPede& m, V v) { m.bites = YesValue(v); }},
    {"RANDNAV=", [](R&, MonsterPede& m, V v) { m.wander = Low8(v); }},
    {"LEN=",
     [](R&, MonsterPede& m, V v) {
       const int32_t length = Number(v);
       if (length >= 2 && length <= 9) m.first = static_cast<uint8_t>(kMonsterSegments - length);
     }},
}};

constexpr std::array<Option<EventRecord>, 9> kEventOptions{{
    {"SCORE=", [](R&, EventRecord& e, V v) { e.threshold[0] = Low16(v); }},
    {"SCORE2=", [](R&, EventRecord& e, V v) { e.threshold[1] = Low16(v); }},
    {"DELAY=", [](R&, EventRecord& e, V v) { e.delay = Low8(v); }},
    {"CHKFLAGS1=", [](R& r, EventRecord& e, V v) { e.check = ParseCondition(r.door, v); }},
    {"SETFLAGS1=", [](R& r, EventRecord& e, V v) { e.change = ParseChange(r.door, v); }},
    {"FREQ=", [](R&, EventRecord& e, V v) { e.foodFrequency = Signed16(v); }},
    {"MSGLOC=", [](R&, EventRecord& e, V v) { LocationValue(v, e.msgColumn, e.msgRow); }},
    {"MSGDELAY=", [](R&, EventRecord& e, V v) { e.msgDelay = Low8(v); }},
    {"MSG=", [](R& r, EventRecord& e, V v) { MessageValue(r, v, e.message); }},
}};

constexpr std::array<Option<RoomItems>, 5> kStartOptions{{
    {"DIR=", [](R&, RoomItems& i, V v) { i.start.direction = DirectionValue(v, i.start.direction); }},
    {"FREQ=", [](R&, RoomItems& i, V v) { i.food.frequency = Low8(v); }},
    {"DMIN=", [](R&, RoomItems& i, V v) { i.food.minLife = Low8(v); }},
    {"DMAX=", [](R&, RoomItems& i, V v) { i.food.maxLife = Low8(v); }},
    {"SETFLAGS1=",
     [](R& r, RoomItems&, V v) {
       // The change is parsed either way, so unknown names are reported each time.
       const FlagChange change = ParseChange(r.door, v);
       if (r.door.game.previousRoom != r.door.game.room) ApplyChange(r.door, change);
     }},
}};

MapSection SectionOf(std::string_view keyword) {
  if (keyword.empty() || keyword[0] != '@') return MapSection::None;
  for (MapSection section : {MapSection::Door, MapSection::Trig, MapSection::Wall, MapSection::Mpede,
                             MapSection::Event, MapSection::Start}) {
    if (SameWordAnyCase(keyword.substr(1), SectionWord(section))) return section;
  }
  return MapSection::None;
}

// The item that a @DOOR, @WALL, @TRIG or @MPEDE line names with its first
// option, CHAR=: a door by its number, the others by the place of their
// letter in the range that begins at `firstLetter`. -1 when the line is to be
// skipped: its first option is not CHAR=, or the item does not exist (only
// doors 0-4 exist; a line for any other number is skipped like a letter out
// of range).
int ItemOf(MapReading& reading, std::string& line, uint8_t firstLetter, std::size_t count) {
  std::string token;
  NextToken(line, token, ' ');
  if (!HasKey(token, "CHAR=")) {
    Report(reading, {.finding = MapFinding::NoCharOption, .section = reading.section});
    return -1;
  }
  const std::string_view value = std::string_view(token).substr(5);
  const bool door = reading.section == MapSection::Door;
  const int32_t number = door ? Number(value) : value.empty() ? -1 : value[0] - firstLetter;
  if (number >= 0 && number < static_cast<int32_t>(count)) {
    Report(reading, {.finding = MapFinding::Item, .section = reading.section, .number = number});
    return number;
  }
  Report(reading, {.finding = MapFinding::CharOutOfRange, .section = reading.section, .number = door ? number : 0,
                   .text = value});
  return -1;
}

// A trigger or a monster 'pede: a new record with its defaults, replacing
// (and releasing) any earlier one of the same letter.
template <typename Record, std::size_t N, std::size_t M>
void NewRecord(MapReading& reading, std::string& line, uint8_t firstLetter, const std::array<Option<Record>, N>& options,
               std::array<std::unique_ptr<Record>, M>& table) {
  const int index = ItemOf(reading, line, firstLetter, M);
  if (index < 0) return;
  auto record = std::make_unique<Record>();
  HandleOptions(reading, line, options, *record);
  table[static_cast<std::size_t>(index)] = std::move(record);
}

void Taken(MapReading& reading, int number) {
  Report(reading, {.finding = MapFinding::Item, .section = reading.section, .number = number});
}

}  // namespace

void Report(MapReading& reading, const MapReport& report) {
  if (report.finding == MapFinding::UnknownItem || report.finding == MapFinding::UnknownOption) {
    reading.errorMark = true;
  }
  ReportMapFinding(reading.door, report);
}

bool ReadMapLine(MapReading& reading, std::string& line, std::size_t limit) {
  if (!ReadLine(reading.reader, line, limit, LongLine::CutAndSkip)) return false;
  reading.door.mapReports.line = ++reading.linesRead;
  return true;
}

void HandleItemLine(MapReading& reading, std::string& line) {
  RoomItems& items = reading.door.items;
  std::string keyword;
  NextToken(line, keyword, ' ');
  reading.section = SectionOf(keyword);

  switch (reading.section) {
    case MapSection::Door: {
      const int number = ItemOf(reading, line, kFirstDoorTag, items.doors.size());
      if (number < 0) return;
      DoorRecord& record = items.doors[static_cast<std::size_t>(number)];
      record.threshold[0] = 0;
      HandleOptions(reading, line, kDoorOptions, record);
      return;
    }
    case MapSection::Wall: {
      const int index = ItemOf(reading, line, kFirstWallTag, items.walls.size());
      if (index < 0) return;
      WallRecord& record = items.walls[static_cast<std::size_t>(index)];
      record.threshold[0] = 0;
      record.stage = 0;
      HandleOptions(reading, line, kWallOptions, record);
      if (record.countdown == -1) record.countdown = record.delay[record.stage != 0 ? 1 : 0];
      return;
    }
    case MapSection::Trig:
      NewRecord(reading, line, kFirstTriggerTag, kTriggerOptions, items.triggers);
      return;
    case MapSection::Mpede:
      NewRecord(reading, line, kFirstMonsterTag, kMonsterOptions, items.monsters);
      return;
    case MapSection::Event: {
      if (items.eventCount >= kEventCount) break;  // a sixth @EVENT is an unrecognised item
      Taken(reading, items.eventCount);
      auto record = std::make_unique<EventRecord>();
      HandleOptions(reading, line, kEventOptions, *record);
      record->countdown = record->delay;
      items.events[static_cast<std::size_t>(items.eventCount++)] = std::move(record);
      return;
    }
    case MapSection::Start:
      Taken(reading, 0);
      HandleOptions(reading, line, kStartOptions, items);
      return;
    case MapSection::None:
      break;
  }
  Report(reading, {.finding = MapFinding::UnknownItem, .section = reading.section, .text = keyword});
}

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

// The kind of item line a finding belongs to.
enum class MapSection : uint8_t { None, Door, Trig, Wall, Mpede, Event, Start };

// The section's word as the map writes it after '@' ("DOOR" for @DOOR).
constexpr const char* SectionWord(MapSection section) {
  switch (section) {
    case MapSection::Door: return "DOOR";
    case MapSection::Trig: return "TRIG";
    case MapSection::Wall: return "WALL";
    case MapSection::Mpede: return "MPEDE";
    case MapSection::Event: return "EVENT";
    case MapSection::Start: return "START";
    case MapSection::None: break;
  }
  return "";
}

// What the map loader finds while it reads a room. The first four have their
// message on the screens; the first two also lead to the Proceed question.
enum class MapFinding : uint8_t {
  UnknownItem,      // text: the keyword as written; section Event: a sixth @EVENT
  UnknownOption,    // section; text: the whole option token
  UnknownFlag,      // text: the name (a flag list of the line)
  ProceedQuestion,  // asked after unknown items or options (line 0)
  Item,             // an item line taken: section; number: the door, the letter's place in
                    // its range (k = 0 for a trigger) or the event's place; 0 for @START
  NoCharOption,     // an item line skipped: section; its first option is not CHAR=
  CharOutOfRange,   // an item line skipped: section; text: the CHAR= value; number: a door's
  EmptySign,        // section; text: the SIGN1= or SIGN2= token, which gives a blank sign
  LayoutRow,        // number: the row (1-24); text: the line as the loader read it
  MissingRows,      // the file ended before row 24; number: the first row it did not reach
};

// One finding, at the 1-based line of the map file being handled (0: none).
// `text` is valid only while the report is being handed on.
struct MapReport {
  MapFinding finding = MapFinding::UnknownItem;
  MapSection section = MapSection::None;
  int line = 0;
  int number = 0;
  std::string_view text{};
};

// Takes the loader's findings, besides the screen: a map checker is one.
class MapReportSink {
 public:
  virtual ~MapReportSink() = default;
  virtual void Take(const MapReport& report) = 0;
};

// Where the loader is while LoadMap runs, and where its findings go.
struct MapReports {
  MapReportSink* sink = nullptr;  // none in play
  std::string file;               // the map being read
  int line = 0;                   // the 1-based line being handled; 0 outside any line
};

}  // namespace skarrow

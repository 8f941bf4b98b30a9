#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/map_report.h"

namespace skarrow {

struct Door;
class TextReader;

// One map file being read: the loader's state for the length of one LoadMap.
struct MapReading {
  Door& door;
  TextReader& reader;
  int linesRead = 0;        // physical lines of the file read so far
  bool errorMark = false;   // an unrecognised item or option was met
  MapSection section = MapSection::None;  // the item line being handled
  std::string_view option{};              // the option token being handled
};

// Reports a finding (ReportMapFinding); an unknown item or option sets the
// error mark.
void Report(MapReading& reading, const MapReport& report);

// Reads the next line of the map (the rest of an overlong line is dropped) and
// makes it the line being handled. False at the end of the file.
bool ReadMapLine(MapReading& reading, std::string& line, std::size_t limit);
// Handles one header line that begins with '@'; `line` is consumed.
void HandleItemLine(MapReading& reading, std::string& line);

}  // namespace skarrow

#pragma once

#include <string_view>

#include "core/map_report.h"

namespace skarrow {

struct Door;

// Hands one finding of the map loader on: its message, for the findings that
// have one, to the screens, then the record, at the line being handled
// (door.mapReports.line), to the sink attached to the door, if any.
// Their messages go into the node's log as errors too.
void ReportMapFinding(Door& door, MapReport report);
// Logs an error message that a map brought to the screens, with the map's
// file and, while a line is being handled, the line.
void LogMapError(Door& door, std::string_view shown);

}  // namespace skarrow

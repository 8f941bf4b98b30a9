#pragma once

#include "core/map_report.h"

namespace skarrow {

struct Door;

// Hands one finding of the map loader on: its message, for the findings that
// have one, to the screens, then the record, at the line being handled
// (door.mapReports.line), to the sink attached to the door, if any.
void ReportMapFinding(Door& door, MapReport report);

}  // namespace skarrow

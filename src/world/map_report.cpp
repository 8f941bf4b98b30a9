/*
 * Turns a finding of the map loader into its message on the screens, then passes the finding,
 * stamped with the line being handled, to the attached sink.
 */
#include "world/map_report.h"

#include <string>

#include "core/door.h"
#include "terminal/output.h"

namespace skarrow {

void ReportMapFinding(Door& door, MapReport report) {
  MapReports& reports = door.mapReports;
  // Overwrites the line in this copy alone, as the report is taken by value.
  report.line = reports.line;
  switch (report.finding) {
    case MapFinding::UnknownItem:
      SendBoth(door, Format("-*- Unrecognized item \"%s\" in map \"%s\"\n", std::string(report.text).c_str(),
                            reports.file.c_str()));
      break;
    case MapFinding::UnknownOption:
      SendBoth(door, Format("-*- Unrecognized %s option \"%s\"\n", SectionWord(report.section),
                            std::string(report.text).c_str()));
      break;
    case MapFinding::UnknownFlag:
      // An unknown flag is shown on the local screen alone, without a message to the caller.
      SendLocal(door, Format("**Uknown flag \"%s\"\n", std::string(report.text).c_str()));
      break;
    case MapFinding::ProceedQuestion:
      SendBoth(door, "\nProceed with game anyway (Y/N)? ");
      break;
    default:
      break;  // the others are for the sink alone
  }
  if (reports.sink != nullptr) reports.sink->Take(report);
}

}  // namespace skarrow

/*
 * Routes what the map loader finds to the screens, the error log and the attached sink, with file
 * name and line taken from door.mapReports, which the loader keeps current.
 */
#include "world/map_findings.h"

#include <string>

#include "core/door.h"
#include "core/event_log.h"
#include "terminal/output.h"
#include "text/format.h"

namespace skarrow {

void ReportMapFinding(Door& door, MapReport report) {
  MapReports& reports = door.mapReports;
  // Replaces any line the caller filled in, so the loader steers it through reports.line, as with
  // 0 for the Proceed question.
  report.line = reports.line;
  std::string message;
  switch (report.finding) {
    case MapFinding::UnknownItem:
      // The copy supplies the terminating NUL that %s needs and a string_view does not promise.
      message = Format("-*- Unrecognized item \"%s\" in map \"%s\"\n", std::string(report.text).c_str(),
                       reports.file.c_str());
      SendBoth(door, message);
      break;
    case MapFinding::UnknownOption:
      message = Format("-*- Unrecognized %s option \"%s\"\n", SectionWord(report.section),
                       std::string(report.text).c_str());
      SendBoth(door, message);
      break;
    case MapFinding::UnknownFlag:
      message = Format("**Uknown flag \"%s\"\n", std::string(report.text).c_str());
      SendLocal(door, message);
      break;
    case MapFinding::ProceedQuestion:
      // Leaves message empty, which keeps the question out of the log below.
      SendBoth(door, "\nProceed with game anyway (Y/N)? ");
      break;
    default:
      break;  // the others are for the sink alone
  }
  if (!message.empty()) LogMapError(door, message);
  if (reports.sink != nullptr) reports.sink->Take(report);
}

void LogMapError(Door& door, std::string_view shown) {
  const MapReports& reports = door.mapReports;
  std::string place = " file=";
  place += LogText(reports.file);
  if (reports.line > 0) place += Format(" line=%d", reports.line);
  LogError(door, "map", shown, place);
}

}  // namespace skarrow

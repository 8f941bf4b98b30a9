#include "dropfiles/drop_file_rules.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "terminal/output.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/number_text.h"
#include "visit/exit.h"

namespace skarrow {

uint8_t PortLine(std::string_view line) {
  // A line too short to hold a number after "COM" names no port: local.
  if (line.size() <= 3) return 0;
  return ReadNumber<uint8_t>(line.substr(3), kDropFileNumber);
}

std::string_view TextLine(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

std::string CallerName(std::string_view text) {
  // The name is made inert here, once, where it enters the program: from the
  // record it goes onto both screens (the status bar, @N in boxes), into the
  // shared score file and from there to every later caller who sees the table.
  return InertText(text.substr(0, kNameLimit));
}

std::unique_ptr<InputFile> OpenDropFile(Door& door, const std::string& name, const char* errorFormat,
                                        const std::string& otherName) {
  const std::string fullName = door.caller.dropPath + name;
  std::unique_ptr<InputFile> file;
  int error = 0;
  OpenStatus status = door.platform.OpenRead(fullName, Share::DenyNone, file, error);
  if (status == OpenStatus::Missing && !otherName.empty()) {
    status = door.platform.OpenRead(door.caller.dropPath + otherName, Share::DenyNone, file, error);
  }
  if (status == OpenStatus::Ok && file) return file;
  // The path comes from the command line, which the BBS builds: shown inert.
  FailDropFile(door, Format(errorFormat, InertText(fullName).c_str()), Format(" errno=%d", error));
}

void FailDropFile(Door& door, const std::string& message, std::string_view logFields) {
  SendLocal(door, message);
  LogError(door, "drop-file", message, logFields);
  SetVisitEnd(door, VisitEnd::Error);
  door.platform.SleepMs(kErrorPauseMs);
  ExitDoor(door);
}

}  // namespace skarrow

#include "control/command_line.h"

#include "control/startup.h"
#include "core/door.h"
#include "dropfiles/drop_file_rules.h"
#include "terminal/output.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/number_text.h"

namespace skarrow {

namespace {

constexpr std::size_t kCommandLineValues = 4;

}  // namespace

CallerCheck ReadCommandLine(Door& door, const std::vector<std::string>& args) {
  // Without the four values there is no caller to take: the sysop sees the
  // usage screen, which shows where they belong.
  if (args.size() < kCommandLineValues + 1) {
    ShowUsage(door, "Command-Line mode needs four arguments at the end: \"Name\" COM baud time");
  }
  const std::string& name = args[args.size() - 4];
  const std::string& port = args[args.size() - 3];
  const std::string& baud = args[args.size() - 2];
  const std::string& minutes = args[args.size() - 1];
  // The BBS puts the caller's own name into these arguments; they are shown
  // as typed, but inert, so the name cannot drive the sysop's screen.
  SendLocal(door, Format("Name:%s  COM:%s  Baud:%s  Time:%s\n", InertText(name).c_str(), InertText(port).c_str(),
                         InertText(baud).c_str(), InertText(minutes).c_str()));
  CallerInfo& caller = door.caller;
  caller.minutesLeft = ReadNumber<int16_t>(minutes, kDropFileNumber);
  caller.baud = ReadNumber<uint16_t>(baud, kDropFileNumber);
  caller.comPort = ReadNumber<uint8_t>(port, kDropFileNumber);
  if (caller.baud == 0 || caller.comPort == 0) {
    caller.baud = 0;
    caller.comPort = 0;
  }
  caller.name = CallerName(name);
  // Line feeds on, as in every other mode: today's terminals and telnet
  // clients expect CR LF, and a bare CR would draw every text line over the
  // one before it.
  caller.lineFeeds = true;
  return CallerCheck::None;
}

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log_sink.h"
#include "text/monitor_protocol.h"

namespace skarrow {

struct Door;

// How a visit ended, for the last line of the log.
enum class VisitEnd : uint8_t {
  Unknown,
  Quit,          // the caller quit at the title
  TimeLimit,     // the minutes ran out (or the sysop took them away)
  Inactivity,    // three minutes without a key
  CarrierLost,   // the line hung up (a hang-up signal is told apart at the end)
  ForcedExit,    // the sysop's F6
  DeclinedAnsi,  // the caller chose to go back at the ANSI question
  Refused,       // a door server's caller that its boards file does not let in
  Error,         // a file the door needs could not be read
};

// The node's log, which the events of every layer reach through the door:
// the sink the platform opened (nothing when logging is off or has failed)
// and what the last line will say. Until the first line the log is only the
// sysop's choice (`target`): a usage screen, where no visit has begun, opens
// none.
struct EventLog {
  std::unique_ptr<LogSink> sink;
  std::optional<std::string> target;
  VisitEnd end = VisitEnd::Unknown;
  // Why no sysop's monitor can watch this node ("" when one can), for the
  // line after the start.
  std::string unwatched;
};

// The node's log: one line per event, "node=<node> <event> key=value ...",
// the node being the number the node goes by (Door::nodeNumber).
// Numbers and the program's own words stand as they are; text from elsewhere
// (names, messages, file names) is a quoted value, made inert, with a double
// quote in it shown as ' and CP437 letters as UTF-8, so nothing in a name can
// forge a field or act on the terminal that shows the log.

// Takes the log the sysop chose: `target` is the command line's choice,
// empty when there was none (Platform::OpenLog). The platform opens it for
// the first line.
void OpenEventLog(Door& door, const std::string& target);
// No visit has begun (the usage screen): no log is opened, and nothing more
// is logged.
void CloseEventLog(Door& door);
// Writes "node=<node> " and the text. Never stops the game: a log that cannot
// be written is reported once on the local screen and then left alone.
void LogEvent(Door& door, std::string_view text, LogLevel level = LogLevel::Info);
// The text as a quoted value of a log line.
std::string LogText(std::string_view text);
// "error source=<source> message=<shown>": a message that a screen showed,
// without its line ends, bell and surrounding blanks; `more` follows it
// (" errno=2").
void LogError(Door& door, const char* source, std::string_view shown, std::string_view more = {});
// "monitor action=<attach|view|take|detach> pid=<pid> uid=<uid>", and for a
// take "from=<pid>" of the monitor that held the keyboard before.
void LogMonitorEvent(Door& door, const MonitorEvent& event);
// Notes how the visit ends, for the exit routine's last line. The first
// reason given stands: F6 ends the visit through the time limit.
void SetVisitEnd(Door& door, VisitEnd end);
// The last line, "end reason=<reason>": a lost carrier that a hang-up signal
// brought is "reason=signal signal=SIGHUP". Called by the exit routine;
// nothing is logged after it.
void LogVisitEnd(Door& door);

}  // namespace skarrow

#pragma once

#include <string>
#include <string_view>

#include "core/event_log.h"
#include "platform/log_sink.h"
#include "text/monitor_protocol.h"

namespace skarrow {

struct Door;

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

/*
 * Turns a visit's events into log lines and keeps the reason the visit ended. OpenEventLog only
 * stores the target; the first call that needs the sink opens it, so a CloseEventLog before that
 * leaves nothing opened. Lines go out through LogEvent, which puts the node number in front. After
 * a failed write or the end line the sink is dropped, and with the target already used up, later
 * calls write nothing.
 */
#include "core/event_log.h"

#include <cstdint>

#include "core/door.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

const char* ActionWord(MonitorAction action) {
  switch (action) {
    case MonitorAction::Attach: return "attach";
    case MonitorAction::View: return "view";
    case MonitorAction::Take: return "take";
    case MonitorAction::Detach: return "detach";
  }
  return "other";
}

const char* ReasonWord(VisitEnd end) {
  switch (end) {
    case VisitEnd::Quit: return "quit";
    case VisitEnd::TimeLimit: return "time-limit";
    case VisitEnd::Inactivity: return "inactivity";
    case VisitEnd::CarrierLost: return "carrier-lost";
    case VisitEnd::ForcedExit: return "forced-exit";
    case VisitEnd::DeclinedAnsi: return "declined-ansi";
    case VisitEnd::Refused: return "refused";
    case VisitEnd::Error: return "error";
    // With no reason set and no hang-up signal, the last line reads "end reason=other".
    case VisitEnd::Unknown: break;
  }
  return "other";
}

// Without the cast, letters above 127 would be negative where char is signed and count as blanks.
bool Blank(char c) { return static_cast<uint8_t>(c) <= ' '; }

// The log, opened now when this is its first line.
LogSink* Sink(Door& door) {
  if (door.log.target) {
    door.log.sink = door.platform.OpenLog(*door.log.target);
    // Cleared even when no sink came back, so the open is tried once and not again at each event.
    door.log.target.reset();
  }
  return door.log.sink.get();
}

}  // namespace

void OpenEventLog(Door& door, const std::string& target) { door.log.target = target; }

void CloseEventLog(Door& door) {
  door.log.target.reset();
  door.log.sink.reset();
}

void LogEvent(Door& door, std::string_view text, LogLevel level) {
  LogSink* sink = Sink(door);
  if (sink == nullptr) return;
  const std::string line = Format("node=%d ", door.nodeNumber) + std::string(text);
  if (sink->Write(level, line)) return;
  door.platform.WriteLocal(Format("** The log cannot be written (%s: %s). Nothing more is logged. **\n",
                                  InertText(sink->Name()).c_str(), InertText(sink->Problem()).c_str()));
  // Otherwise each later event would repeat the notice.
  door.log.sink.reset();
}

std::string LogText(std::string_view text) {
  std::string inert = InertText(text);
  // Done before the outer quotes are added: Bob "X" becomes "Bob 'X'".
  for (char& c : inert) {
    if (c == '"') c = '\'';
  }
  LocalTextMode utf8;
  utf8.utf8 = true;
  std::string value = "\"";
  value += LocalText(inert, utf8);
  value += '"';
  return value;
}

void LogError(Door& door, const char* source, std::string_view shown, std::string_view more) {
  if (Sink(door) == nullptr) return;
  // The bell and the line ends become blanks and go with the others around it.
  std::string message = InertText(shown);
  while (!message.empty() && Blank(message.back())) message.pop_back();
  // An all-blank message is empty by now, so this stays 0 and the value is "".
  std::size_t first = 0;
  while (first < message.size() && Blank(message[first])) ++first;
  LogEvent(door, Format("error source=%s message=", source) + LogText(message.substr(first)) + std::string(more),
           LogLevel::Error);
}

void LogMonitorEvent(Door& door, const MonitorEvent& event) {
  std::string line = Format("monitor action=%s pid=%d uid=%u", ActionWord(event.action), event.pid, event.uid);
  if (event.action == MonitorAction::Take) line += Format(" from=%d", event.from);
  LogEvent(door, line);
}

void SetVisitEnd(Door& door, VisitEnd end) {
  if (door.log.end == VisitEnd::Unknown) door.log.end = end;
}

void LogVisitEnd(Door& door) {
  if (Sink(door) == nullptr) return;
  const VisitEnd end = door.log.end;
  const std::string signal = door.platform.HangupSignalName();
  // A signal replaces only these two reasons; a caller who quit is still logged as quit.
  if ((end == VisitEnd::CarrierLost || end == VisitEnd::Unknown) && !signal.empty()) {
    LogEvent(door, "end reason=signal signal=" + InertText(signal));
  } else {
    LogEvent(door, Format("end reason=%s", ReasonWord(end)));
  }
  // The end is the last line: a monitor let go in the exit's pauses is not news.
  door.log.sink.reset();
}

}  // namespace skarrow

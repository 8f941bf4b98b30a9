#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/log_sink.h"

namespace skarrow {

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

}  // namespace skarrow

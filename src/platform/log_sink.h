#pragma once

#include <string>
#include <string_view>

namespace skarrow {

enum class LogLevel { Info, Error };

// The node's log, where the door writes one line per event (a file, the
// system log). Lines from many nodes at once stay whole.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends one line (without a line end) whole, or drops it, and never
  // waits for a slow reader: the game does not wait for its log. False when
  // the log cannot be written at all; Problem() then says why.
  virtual bool Write(LogLevel level, std::string_view line) = 0;
  // What the log is, for the sysop: "syslog /dev/log" or the file's path.
  virtual std::string Name() const = 0;
  virtual std::string Problem() const = 0;
};

}  // namespace skarrow

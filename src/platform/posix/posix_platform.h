#pragma once

#include <poll.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/monitor_protocol.h"

namespace skarrow {

class LineTransport;
class NodeMonitor;

// The real platform on Linux. Console: standard input/output (raw mode on a
// terminal, restored on every way out). Files: POSIX with open-file-description
// locks. The caller's line: standard input/output, an inherited socket or tty,
// or a serial device (line_transport.h); with COM port 0 nothing touches it.
class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  // Console and signals; implemented in posix_console.cpp.
  void WriteLocal(std::string_view bytes) override;
  bool LocalKeyWaiting() override;
  uint8_t ReadLocalKey() override;
  bool LocalScreenSeen() override;
  bool HangupPending() override;
  std::string HangupSignalName() override;
  [[noreturn]] void Terminate(int code) override;

  // Clock; implemented in posix_clock.cpp.
  int64_t ClockMs() override;
  int64_t WallSeconds() override;
  void SleepMs(int milliseconds) override;
  void SleepUntilMs(int64_t dueMs) override;
  void SleepThroughHangup(int milliseconds) override;
  void IdleWait(std::optional<int32_t> until, bool callerInput) override;
  void WaitForCallerByte(int milliseconds) override;

  // Serial services; implemented in posix_serial.cpp.
  void ChooseLine(const LineChoice& choice) override;
  uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) override;
  void DropLine() override;
  DescriptorKind DescribeDescriptor(int fd) override;
  std::string LineProblem() override;
  bool LineIsSocketOnStandardIo() override { return socketOnStandardIo_; }
  std::string LinePeerAddress() override;
  RloginOpeningReader::State LineOpening(RloginOpening& opening, std::string& problem) override;

  // Secrets; implemented in posix_secrets.cpp.
  std::string HashSecret(std::string_view secret) override;
  bool SecretMatches(std::string_view hash, std::string_view secret) override;

  // Files; implemented in posix_files.cpp.
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override;
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content, int& error) override;
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override;
  OpenStatus AppendFile(const std::string& name, std::string_view content, int& error) override;

  // The sysop's monitor (skarrow-monitor): from now on the node listens on
  // its socket in the node folder (the one $SKARROW_NODE_DIR names, or
  // .nodes in the working folder), shows every monitor that attaches the
  // local screen and takes the keys of the one that holds the keyboard as
  // the local keyboard's. `report` says what the game is doing when a
  // monitor asks; `events` is told what monitors do (attach, view, take,
  // detach), from the program's waits, never from within its output. When
  // the folder can't be used (or is not the node's user's alone), the local
  // console says so once and the node plays on unwatched; the result is
  // then why ("<folder>: <why>"), for the log, and "" when the node listens.
  // Implemented in posix_serve_monitors.cpp.
  std::string ServeMonitors(std::function<NodeReport()> report,
                            std::function<void(const MonitorEvent&)> events = {});
  // The node's number, kept in the node folder that ServeMonitors listens
  // in (see NodeMonitor::TakeNumber); without one there is none to take.
  std::optional<int> TakeNodeNumber(std::string& why) override;
  void MarkNodeNumber(int node) override;
  // The log; implemented in posix_log.cpp.
  std::unique_ptr<LogSink> OpenLog(const std::string& target) override;

  // The state of the console side, kept out of this header.
  struct Console;

 private:
  // Before a wait: the held local text, the caller's queued output and the
  // monitors' go out, not after the wait.
  void FlushBeforeWait();
  // SleepMs and SleepUntilMs: sleeps until the clock of ClockMs() reads `due`
  // in nanoseconds.
  void SleepUntilNs(int64_t due);
  // Takes what the keyboard holds into the key queue; lets a held ESC go.
  void PumpKeys();
  // The monitors' descriptors for a wait, from `fds` on (at most
  // kMonitorPollSlots), and what the wait found there.
  std::size_t MonitorPollFds(pollfd* fds) const;
  void MonitorPolled(const pollfd* fds, std::size_t count);
  // Hands what the monitors did to the hook ServeMonitors was given.
  void DeliverMonitorEvents();
  // The fields of the node's report.
  std::vector<MonitorField> StatusFields();

  std::unique_ptr<Console> console_;
  std::unique_ptr<LineTransport> line_;  // once ChooseLine has run
  LineKind lineKind_ = LineKind::StandardIo;
  bool socketOnStandardIo_ = false;  // ChooseLine took a TCP socket on standard input/output
  std::unique_ptr<NodeMonitor> monitor_;  // once ServeMonitors has run
  std::string monitorProblem_;            // why ServeMonitors found no folder to listen in
  std::function<NodeReport()> report_;
  std::function<void(const MonitorEvent&)> monitorEvents_;
};

// Descriptors a wait polls for the monitors at most.
inline constexpr std::size_t kMonitorPollSlots = 9;

// PosixPlatform::OpenRead without the rest of the platform, for a tool that
// reads the door's files under the door's locks: `name` opened for reading
// with the lock of `share` (waiting a quarter of a second at most while
// another program holds it; Held then), only a regular file.
OpenStatus OpenFileToRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file, int& error);

// Maps a program file name to a Linux path: backslashes become slashes, and
// when the exact name does not exist a case-insensitive match in the same
// directory is used. Implemented in posix_files.cpp.
std::string ResolvePath(const std::string& name);

}  // namespace skarrow

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarrow {

// Runs a program on a pseudo-terminal of the door's screen size
// (text/screen_size.h) and feeds its output to a real terminal emulator
// (libvterm), so tests judge what a sysop would see.
class PtySession {
 public:
  // The sysop's terminal: UTF-8 (the usual today), or an 8-bit one that takes
  // bytes 128-159 as C1 controls (an xterm in a Latin-1 locale).
  enum class Console { Utf8, EightBit };
  // Starts `binary` with `args` in `workdir` (TERM=xterm, a UTF-8 locale, or
  // the C locale for an 8-bit console), with "NAME=value" settings of `env`
  // added to the environment.
  PtySession(const std::string& binary, const std::vector<std::string>& args,
             const std::string& workdir, Console console = Console::Utf8,
             const std::vector<std::string>& env = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes on the terminal's keyboard.
  void Send(std::string_view bytes);
  // Pumps output into the emulator until `text` shows anywhere on the screen;
  // false after `timeoutMs`.
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  // Pumps output for `ms` milliseconds.
  void Pump(int ms);
  // Row `row` (0-24) as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  // All 25 rows joined by '\n'.
  std::string ScreenText() const;
  // The character cell (0-based) as UTF-8, and whether it is in reverse video.
  std::string Cell(int column, int row) const;
  bool Reverse(int column, int row) const;
  // Waits for the program to end and gives its exit code (-1: timed out or
  // killed by a signal).
  int WaitExit(int timeoutMs = 10000);
  // True when the terminal's settings are the same as before the start.
  bool TerminalRestored() const;
  // Every byte the program wrote so far.
  const std::string& Output() const;
  // The program's process id (to send it signals).
  int Pid() const;
  // Closes the terminal's side, as a BBS does when the caller hangs up: the
  // program's terminal hangs up (SIGHUP, EIO). Nothing more is read after it.
  void HangUp();
  // Gives the terminal a new size, as a window that the caller drags does:
  // the program gets SIGWINCH. The emulator stays 80 x 25.
  void Resize(int rows, int columns);

 private:
  struct Impl;
  Impl* impl_;
};

// The caller's end of a door's line, with a terminal emulator of its own of
// the same size: what the caller's terminal shows, while a PtySession shows the
// sysop's screen. Either a second pseudo-terminal, whose slave the door opens
// as a serial device, or a TCP connection on the loopback whose door end the
// door inherits; that one carries telnet, which this end takes apart as a
// telnet client would (its answers are not sent), or plain bytes (Raw: the
// test speaks the protocol itself, as for RLOGIN).
class CallerTerminal {
 public:
  enum class Kind { Pty, Telnet, Raw };
  explicit CallerTerminal(Kind kind);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // The door's option for this line: "/T<slave path>" or "/H<descriptor>".
  std::string LineOption() const;
  // The door's end as the test holds it (a descriptor the door may inherit).
  int DoorEnd() const;
  // After the door has started: the test's own copy of the door's end goes.
  void CloseDoorEnd();
  // Types bytes on the caller's keyboard.
  void Send(std::string_view bytes);
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  void Pump(int ms);
  std::string Row(int row) const;
  std::string ScreenText() const;
  // Every byte that arrived from the door, as it arrived (telnet included).
  const std::string& Output() const;
  // The caller hangs up: this end is closed.
  void HangUp();
  // The connection is cut with a reset rather than closed in order (telnet).
  void Reset();
  // The test's own copy of the door's end (-1 once closed).
  int DoorFd() const;

 private:
  struct Impl;
  Impl* impl_;
};

// The settings that preload the file watcher of the tests
// (support/preload/fs_shim.cpp) into a door that works in `dir`, with its
// own settings (SKARROW_FS_LOG=..., ...) added.
std::vector<std::string> FsWatchEnv(const std::string& dir, std::vector<std::string> settings);

// What a node folder holds besides "numbers", the file in which the nodes
// keep their numbers (it stays for the next nodes): the sockets of nodes
// that are running, or that were left behind. Empty for a folder that is not there.
std::vector<std::string> NodeFolderSockets(const std::string& folder);

// The row (1-23) of the 'pede's head on a terminal's screen (a PtySession or
// a CallerTerminal), or -1.
template <typename Screen>
int HeadRow(const Screen& screen) {
  for (int row = 1; row < 24; ++row) {
    if (screen.Row(row).find('@') != std::string::npos) return row;
  }
  return -1;
}

// Every byte of the file at `path`; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A fresh scratch folder under the build tree, removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  const std::string& path() const { return path_; }
  // Writes a file (relative to the folder) with the given bytes.
  void Write(const std::string& name, std::string_view content) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace skarrow

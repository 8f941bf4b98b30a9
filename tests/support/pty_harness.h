#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarrow {

// Runs a program on a pseudo-terminal of 80 x 25 and feeds its output to a
// real terminal emulator (libvterm), so tests judge what a sysop would see.
class PtySession {
 public:
  // Starts `binary` with `args` in `workdir` (TERM=xterm, a UTF-8 locale).
  PtySession(const std::string& binary, const std::vector<std::string>& args,
             const std::string& workdir);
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

 private:
  struct Impl;
  Impl* impl_;
};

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

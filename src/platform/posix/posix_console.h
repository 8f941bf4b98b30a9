#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/posix/posix_platform.h"
#include "text/key_decoder.h"
#include "text/local_text.h"

namespace skarrow {

// The console side of the POSIX platform, shared by the console and the clock
// files: the sysop's keyboard (standard input), screen (standard output) and
// the hang-up signals.
struct PosixPlatform::Console {
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Reads whatever standard input holds into the key queue without waiting,
  // and lets a held ESC go once its 50 ms have passed.
  void Pump();
  // True once a hang-up signal (SIGHUP, SIGTERM, SIGINT) has arrived.
  bool Hangup() const;
  // Polled by every wait: readable as soon as a hang-up signal has arrived.
  int WakeFd() const { return wakeRead; }
  // The keyboard descriptor to poll in a wait, or -1 when there is none.
  int KeyboardFd() const { return keyboardLive ? 0 : -1; }
  // Milliseconds until a held ESC must be let go, or -1 when none is held.
  int EscapeDueInMs() const;
  // Puts the terminal back as it was found.
  void Restore();
  // The caller's line takes over standard input (the keyboard then has no
  // keys, and what it held was the caller's) or standard output (local text
  // is then discarded). Standard input's terminal is put back first, so the
  // line finds it as the BBS left it.
  void HandOverKeyboard();
  void HandOverScreen();
  // Local text is held until the program next waits (see WriteLocal):
  // writes it, or drops it when the screen went to the caller's line.
  void WriteHeldText();

  bool keyboardLive = false;  // standard input is a terminal that has not ended
  LocalTextMode textMode;
  bool screenLive = true;     // standard output still takes writes
  bool screenTerminal = false;  // standard output is a terminal
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  int64_t escapeDueMs = 0;    // monotonic time when a held ESC is let go
  int wakeRead = -1;
  std::string held;           // local text not yet written
};

// A lone ESC with nothing after it for this long is the ESC key.
inline constexpr int kEscapeWaitMs = 50;
// Keys beyond this stay where they are (the terminal's buffer, a monitor's
// socket) until the program takes the ones it has: a long paste must not
// grow the queue without bound.
inline constexpr std::size_t kKeyQueueLimit = 1024;

// Whether the locale of the environment is UTF-8 (the program's own locale
// is left as it is).
bool LocaleIsUtf8();

// Milliseconds of the monotonic clock.
int64_t MonotonicMs();

// What the signal handlers put back for the caller's line on an abrupt end of
// the program (a second hang-up signal, a crash), as they do for the console:
// the descriptor's terminal settings (when `tty`) and its file status flags
// (when `flags` is not -1). Slots 0 and 1.
inline constexpr int kLineGuardSlots = 2;
void GuardLineDescriptor(int slot, int fd, bool tty, const termios& settings, int flags);
// The socket's TCP_NODELAY as found, put back on such an end too.
void GuardLineNoDelay(int slot, int noDelay);
void UnguardLineDescriptor(int slot);
// The node's socket file (`name` in the folder open as `folderFd`), which the
// signal handlers remove on an abrupt end of the program.
void GuardSocketFile(int folderFd, const std::string& name);
void UnguardSocketFile();

// While one lives, the hang-up signals wait. A second hang-up signal ends the
// program at once; one that came in the middle of replacing a file would
// leave the work file behind and the new list unplaced, so a replacement is
// finished first (a few milliseconds).
class HangupSignalsHeld {
 public:
  HangupSignalsHeld();
  ~HangupSignalsHeld();
  HangupSignalsHeld(const HangupSignalsHeld&) = delete;
  HangupSignalsHeld& operator=(const HangupSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace skarrow

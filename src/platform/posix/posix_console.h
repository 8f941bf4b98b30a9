#pragma once

#include <cstdint>
#include <deque>

#include "platform/key_decoder.h"
#include "platform/local_text.h"
#include "platform/posix/posix_platform.h"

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

  bool keyboardLive = false;  // standard input is a terminal that has not ended
  LocalTextMode textMode;
  bool screenLive = true;     // standard output still takes writes
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  int64_t escapeDueMs = 0;    // monotonic time when a held ESC is let go
  int wakeRead = -1;
};

// Milliseconds of the monotonic clock.
int64_t MonotonicMs();

}  // namespace skarrow

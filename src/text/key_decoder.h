#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "text/key_codes.h"

namespace skarrow {

// Turns the bytes a Linux terminal sends for keys into the PC console's key
// codes: an ordinary key is its byte (Enter 13, the DEL of Backspace 8), an
// extended key is 0 followed by its scan code. Knows the xterm, VT220/rxvt and
// linux-console sequences for F1-F12, the cursor and editing keys. Pure: the
// caller reads the bytes and keeps the time.
class KeyDecoder {
 public:
  // Takes one byte; finished key codes are appended to `keys`.
  void Feed(uint8_t byte, std::deque<uint8_t>& keys);
  // True while the bytes taken so far may still be the start of a longer
  // sequence (a lone ESC, for instance).
  bool Pending() const { return state_ != State::Ground; }
  // No further byte came in time: what is held is taken as it stands (a lone
  // ESC is the Esc key, 27).
  void Expire(std::deque<uint8_t>& keys);

 private:
  enum class State { Ground, Escape, EscapeO, Csi, CsiBracket };
  void Finish(uint8_t final, std::deque<uint8_t>& keys);
  void Abandon(std::deque<uint8_t>& keys);

  State state_ = State::Ground;
  std::string params_;  // parameter bytes of a CSI sequence
  bool overlong_ = false;
};

}  // namespace skarrow

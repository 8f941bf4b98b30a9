#include "text/key_decoder.h"

#include <array>

namespace skarrow {

namespace {

constexpr std::size_t kParamLimit = 16;

void Extended(std::deque<uint8_t>& keys, uint8_t scan) {
  keys.push_back(kExtendedKey);
  keys.push_back(scan);
}

// F1..F12 (index 0..11) with the xterm modifier parameter (2 = Shift, 3 = Alt,
// 5 = Ctrl, combinations add up). A modified key gets the PC's codes for
// Shift/Ctrl/Alt + Fn, so it is never taken for a plain sysop key.
uint8_t FunctionKey(int index, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  const bool shift = (bits & 1) != 0;
  const bool alt = (bits & 2) != 0;
  const bool ctrl = (bits & 4) != 0;
  if (index < 10) {
    const int base = ctrl ? 94 : alt ? 104 : shift ? 84 : kScanF1;
    return static_cast<uint8_t>(base + index);
  }
  const int base = ctrl ? 137 : alt ? 139 : shift ? 135 : kScanF11;
  return static_cast<uint8_t>(base + index - 10);
}

// Letters that end a cursor-key sequence (ESC [ x or ESC O x).
uint8_t CursorKey(uint8_t final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'E': return kScanCentre;
    case 'F': return kScanEnd;
    case 'H': return kScanHome;
    default: return kScanUnknown;
  }
}

// The VT220 "ESC [ n ~" keys. 16 and 22 are gaps in the numbering.
uint8_t TildeKey(int number, int modifier) {
  switch (number) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 11, modifier);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 12, modifier);
    case 23: case 24: return FunctionKey(number - 13, modifier);
    default: return kScanUnknown;
  }
}

// Splits "n;m" into its first two numbers; false when anything but digits
// and semicolons is in it (private sequences such as "?1").
bool Numbers(const std::string& params, int& first, int& second) {
  std::array<int, 2> values{-1, -1};
  std::size_t which = 0;
  for (char c : params) {
    if (c == ';') {
      if (++which > 1) break;  // later parameters do not matter
      continue;
    }
    if (c < '0' || c > '9') return false;
    int& v = values[which];
    if (v < 0) v = 0;
    if (v < 1000) v = v * 10 + (c - '0');
  }
  first = values[0];
  second = values[1];
  return true;
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, std::deque<uint8_t>& keys) {
  switch (state_) {
    case State::Ground:
      if (byte == kEscape) {
        state_ = State::Escape;
      } else if (byte == kDelete) {
        keys.push_back(kBackspace);
      } else if (byte == 0) {
        // Ctrl-@ sends a NUL; on the PC it is an extended key of its own.
        Extended(keys, kScanCtrlAt);
      } else {
        keys.push_back(byte);
      }
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
        overlong_ = false;
      } else if (byte == 'O') {
        state_ = State::EscapeO;
      } else if (byte == kEscape) {
        keys.push_back(kEscape);  // the first ESC was a key; the second may start a sequence
      } else {
        // ESC and a key (Alt+key, or ESC typed quickly before it): both count.
        keys.push_back(kEscape);
        state_ = State::Ground;
        Feed(byte, keys);
      }
      return;
    case State::EscapeO:
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        if (byte >= 'P' && byte <= 'S') {
          Extended(keys, static_cast<uint8_t>(kScanF1 + (byte - 'P')));
        } else {
          Extended(keys, CursorKey(byte));
        }
      } else {
        keys.push_back(kEscape);
        keys.push_back('O');
        state_ = State::Ground;
        Feed(byte, keys);
      }
      return;
    case State::Csi:
      if (byte == '[' && params_.empty()) {
        state_ = State::CsiBracket;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        // Parameter and intermediate bytes; an intermediate makes the
        // sequence one we do not know.
        if (byte < 0x30) overlong_ = true;
        if (params_.size() < kParamLimit) {
          params_.push_back(static_cast<char>(byte));
        } else {
          overlong_ = true;
        }
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        Finish(byte, keys);
      } else {
        Abandon(keys);
        Feed(byte, keys);
      }
      return;
    case State::CsiBracket:
      state_ = State::Ground;
      if (byte >= 'A' && byte <= 'E') {
        Extended(keys, static_cast<uint8_t>(kScanF1 + (byte - 'A')));
      } else if (byte >= 0x40 && byte <= 0x7E) {
        Extended(keys, kScanUnknown);
      } else {
        Extended(keys, kScanUnknown);
        Feed(byte, keys);
      }
      return;
  }
}

void KeyDecoder::Finish(uint8_t final, std::deque<uint8_t>& keys) {
  int first = -1;
  int modifier = -1;
  if (overlong_ || !Numbers(params_, first, modifier)) {
    Extended(keys, kScanUnknown);
    return;
  }
  if (final == '~') {
    Extended(keys, TildeKey(first, modifier));
    return;
  }
  if (first > 1) {
    Extended(keys, kScanUnknown);
    return;
  }
  if (final >= 'P' && final <= 'S') {
    Extended(keys, FunctionKey(final - 'P', modifier));
  } else if (final == 'Z') {
    Extended(keys, kScanBackTab);
  } else {
    Extended(keys, CursorKey(final));
  }
}

void KeyDecoder::Abandon(std::deque<uint8_t>& keys) {
  // "ESC [" alone was the Esc key and a '['; anything longer was a sequence
  // cut short, which does nothing.
  if (state_ == State::Csi && params_.empty()) {
    keys.push_back(kEscape);
    keys.push_back('[');
  } else {
    Extended(keys, kScanUnknown);
  }
  state_ = State::Ground;
}

void KeyDecoder::Expire(std::deque<uint8_t>& keys) {
  switch (state_) {
    case State::Ground:
      return;
    case State::Escape:
      keys.push_back(kEscape);
      break;
    case State::EscapeO:
      keys.push_back(kEscape);
      keys.push_back('O');
      break;
    case State::Csi:
    case State::CsiBracket:
      Abandon(keys);
      break;
  }
  state_ = State::Ground;
}

}  // namespace skarrow

/*
 * Scans finished output for bytes that would act on a terminal. CheckScreens prepares each stream
 * as its terminal would get it and passes it to ForeignControl, which steps over the program's own
 * sequences and describes the first other control it finds. NotPlain is a separate, stricter scan
 * for text that should hold no sequences at all, and returns a position instead of a description.
 */
#include "harness/screen_check.h"

#include <cstdint>

#include "harness/fuzz_target.h"
#include "text/local_text.h"

namespace skarrow::fuzz {

namespace {

constexpr uint8_t kEsc = 0x1b;

bool IsC1(uint8_t byte) { return byte >= 0x80 && byte <= 0x9F; }

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    // The backslash is escaped too, as \x5c, so a \x1b in a report can only mean a real ESC byte.
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// The end of the program's own sequence that starts at `i` (an ESC), or 0
// when the ESC starts none: a cursor move (f, and the home H that follows a
// clear on the caller's screen), a clear (J) or a change of video (m).
std::size_t OwnSequenceEnd(std::string_view stream, std::size_t i) {
  // For ESC [ 2 J at 0 the result is 4, one past the J. Parameters may be missing, as in ESC [ m.
  // A real end is at least i + 3, so 0 is free to mean none.
  std::size_t j = i + 1;
  if (j >= stream.size() || stream[j] != '[') return 0;
  ++j;
  while (j < stream.size() && ((stream[j] >= '0' && stream[j] <= '9') || stream[j] == ';')) ++j;
  if (j >= stream.size() || (stream[j] != 'f' && stream[j] != 'H' && stream[j] != 'J' && stream[j] != 'm')) return 0;
  return j + 1;
}

}  // namespace

std::string ForeignControl(std::string_view stream, Reads reads, std::string_view sysops) {
  auto finding = [&](std::size_t i, const char* what) -> std::string {
    // An empty result lets the scan go on with the next byte, so only this one byte is excused.
    if (sysops.find(stream[i]) != std::string_view::npos) return {};
    const std::size_t from = i < 24 ? 0 : i - 24;
    return std::string(what) + " at byte " + std::to_string(i) + ": \"" +
           Escaped(stream.substr(from, i - from)) + "\" >>> \"" + Escaped(stream.substr(i, 24)) + "\"";
  };
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto b = static_cast<uint8_t>(stream[i]);
    std::string found;
    if (b == kEsc) {
      const std::size_t end = OwnSequenceEnd(stream, i);
      if (end != 0) {
        // The loop's own increment then lands on the first byte after the sequence.
        i = end - 1;
        continue;
      }
      found = finding(i, "an ESC sequence of no one's making");
    } else if (b < 32 && b != '\b' && b != '\r' && b != '\n' && b != '\a') {
      found = finding(i, "a C0 control");
    } else if (b == 127) {
      found = finding(i, "DEL");
    } else if (reads == Reads::EightBit && IsC1(b)) {
      found = finding(i, "an 8-bit C1 control");
    } else if (reads == Reads::Utf8 && b == 0xC2 && i + 1 < stream.size() &&
               IsC1(static_cast<uint8_t>(stream[i + 1]))) {
      found = finding(i, "a UTF-8 C1 control");
    }
    if (!found.empty()) return found;
  }
  return {};
}

std::size_t NotPlain(std::string_view text, bool utf8) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == '\n' || (b >= 32 && b < 127)) continue;
    if (!utf8) {
      // Leaves 128 to 159 as faults, along with DEL and the controls other than line feed.
      if (b >= 160) continue;
      return i;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      cp = b & 0x07;
    } else {
      return i;
    }
    // A character cut off by the end of the text is reported at its first byte.
    if (i + length > text.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Catches C1 controls (C2 9B gives 0x9B) and ASCII spelled in two bytes (C1 81 gives 0x41).
    if (cp < 0xA0) return i;
    i += length - 1;
  }
  return std::string_view::npos;
}

void CheckScreens(std::string_view local, std::string_view remote, std::string_view sysops,
                  std::string_view callersOwn) {
  auto check = [](std::string_view stream, Reads reads, std::string_view owned, const char* screen) {
    const std::string found = ForeignControl(stream, reads, owned);
    if (!found.empty()) FuzzFailure(std::string(screen) + ": " + found);
  };
  // Joined only as a set of byte values; the order has no meaning.
  const std::string remoteOwned = std::string(sysops) + std::string(callersOwn);
  check(remote, Reads::Cp437, remoteOwned, "the caller's screen");
  check(remote, Reads::Utf8, remoteOwned, "the caller's screen read as UTF-8");
  LocalTextMode utf8;
  utf8.utf8 = true;
  // The local stream is checked after LocalText, since that translation decides which bytes the
  // console gets; the caller's stream is checked as sent.
  check(LocalText(local, utf8), Reads::Utf8, sysops, "the sysop's UTF-8 console");
  LocalTextMode eightBit;
  eightBit.c1Controls = true;
  check(LocalText(local, eightBit), Reads::EightBit, sysops, "the sysop's 8-bit console");
}

}  // namespace skarrow::fuzz

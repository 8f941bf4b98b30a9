#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skarrow {

// The first byte of `bytes` that is not what the sysop's monitor draws a
// node's screen with: ESC [ digits and ';' ended by H or m, ESC [ 2 J,
// ESC [ ? 25 h or l, ESC ( B, printable ASCII, CR and LF where
// `lineBreaks`, and whole UTF-8 characters (no C1 control among them) on a
// UTF-8 terminal or bytes 160-255 on another. npos when there is none.
inline std::size_t NotPainted(std::string_view bytes, bool utf8, bool lineBreaks) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1b) {
      const std::string_view rest = bytes.substr(i);
      std::size_t length = 0;
      for (std::string_view fixed : {"\x1b[2J", "\x1b[?25h", "\x1b[?25l", "\x1b(B"}) {
        if (rest.substr(0, fixed.size()) == fixed) length = fixed.size();
      }
      if (length == 0 && rest.size() > 2 && rest[1] == '[') {
        std::size_t j = 2;
        while (j < rest.size() && ((rest[j] >= '0' && rest[j] <= '9') || rest[j] == ';')) ++j;
        if (j < rest.size() && (rest[j] == 'H' || rest[j] == 'm')) length = j + 1;
      }
      if (length == 0) return i;
      i += length;
    } else if ((b >= 0x20 && b < 0x7f) || (lineBreaks && (b == '\r' || b == '\n'))) {
      ++i;
    } else if (!utf8) {
      if (b < 0xa0) return i;
      ++i;
    } else {
      const std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
      if (length == 0 || i + length > bytes.size() || (b == 0xC2 && static_cast<uint8_t>(bytes[i + 1]) < 0xA0)) {
        return i;
      }
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return i;
      }
      i += length;
    }
  }
  return std::string_view::npos;
}

}  // namespace skarrow

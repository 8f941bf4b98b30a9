#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

// The Unicode code point of a CP437 byte from 128 to 255 (the PC's glyphs);
// bytes below 128 are their own code point.
char32_t Cp437CodePoint(uint8_t byte);

// How the local screen shows the program's bytes on a Linux terminal.
struct LocalTextMode {
  bool utf8 = false;  // the terminal is UTF-8: CP437 bytes 128-255 become their glyphs
  bool crlf = false;  // the terminal does not turn "\n" into CR LF itself
  // The terminal is not UTF-8 and takes bytes 128-159 as C1 controls (0x9B
  // is CSI on an 8-bit xterm and on the Linux console): they become the ASCII
  // letter nearest to their CP437 glyph.
  bool c1Controls = false;
  // True when LocalText changes anything in this mode.
  bool Translates() const { return utf8 || crlf || c1Controls; }
};

// The bytes to write to the local terminal for `bytes` from the program.
// Everything below 128 (the ANSI sequences included) passes unchanged, apart
// from "\n" in crlf mode.
std::string LocalText(std::string_view bytes, LocalTextMode mode);

// True when a locale's character set name (nl_langinfo(CODESET)) or locale
// name ("en_GB.UTF-8", "C.utf8") says UTF-8.
bool NamesUtf8(std::string_view name);

}  // namespace skarrow

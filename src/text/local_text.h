#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

// The Unicode code point of a CP437 byte from 128 to 255 (the PC's glyphs);
// bytes below 128 are their own code point.
char32_t Cp437CodePoint(uint8_t byte);
// The CP437 byte whose glyph is `cp` (the byte itself below 128), or -1 when
// no byte has that glyph.
int Cp437Byte(char32_t cp);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete yet (0 to 3).
std::size_t IncompleteUtf8Tail(std::string_view bytes);

// How the local screen shows the program's bytes on a Linux terminal.
struct LocalTextMode {
  bool utf8 = false;  // the terminal is UTF-8: CP437 bytes 128-255 become their glyphs
  bool crlf = false;  // the terminal does not turn "\n" into CR LF itself
  // The terminal is not UTF-8 and takes bytes 128-159 as C1 controls (0x9B
  // is CSI on an 8-bit xterm and on the Linux console): they become the ASCII
  // letter nearest to their CP437 glyph.
  bool c1Controls = false;
  // The local screen is a DOS screen, where "\x1b[2J" also puts the cursor
  // at the top-left; a Linux terminal leaves it where it was, so a cursor
  // home "\x1b[H" follows each clear there.
  bool homeOnClear = false;
  // True when LocalText changes anything in this mode.
  bool Translates() const { return utf8 || crlf || c1Controls || homeOnClear; }
};

// A clear of the whole screen, and the cursor home that follows each one
// where the screen does not home on a clear by itself (homeOnClear here, and
// the caller's line).
inline constexpr std::string_view kClearScreen = "\x1b[2J";
inline constexpr std::string_view kCursorHome = "\x1b[H";
// True when `text[i]` is the last byte of a kClearScreen.
constexpr bool EndsClear(std::string_view text, std::size_t i) {
  return text[i] == 'J' && i + 1 >= kClearScreen.size() &&
         text.substr(i + 1 - kClearScreen.size(), kClearScreen.size()) == kClearScreen;
}

// The bytes to write to the local terminal for `bytes` from the program.
// Everything below 128 (the ANSI sequences included) passes unchanged, apart
// from "\n" in crlf mode and the home after a clear in homeOnClear mode. A
// clear is seen within one piece of text (the program always writes it
// whole).
std::string LocalText(std::string_view bytes, LocalTextMode mode);

// True when a locale's character set name (nl_langinfo(CODESET)) or locale
// name ("en_GB.UTF-8", "C.utf8") says UTF-8.
bool NamesUtf8(std::string_view name);

}  // namespace skarrow

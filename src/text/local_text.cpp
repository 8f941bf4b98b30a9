/*
 * Translates CP437 text for a terminal and converts between CP437 bytes, Unicode code points and
 * UTF-8. One table of the upper 128 glyphs serves both directions: it is indexed to turn a byte
 * into a code point and searched for the reverse. LocalText walks its input once and applies the
 * first rule of the mode that fits each byte, so the order of its tests matters when several flags
 * are set. Nothing is kept between calls.
 */
#include "text/local_text.h"

#include <array>

#include "text/ascii.h"

namespace skarrow {

namespace {

// The index is the byte minus 128, so the order is fixed: byte 0x82 is entry 2, U+00E9.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// CP437 128-159 are letters and currency signs (C cedilla, u umlaut, ...,
// the peseta and the florin); each has an ASCII letter close to it.
constexpr char kCp437C1Ascii[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
// 32 letters and the closing NUL; with a letter missing, LocalText would put out wrong letters for
// bytes 128-159.
static_assert(sizeof kCp437C1Ascii == 33);

}  // namespace

// The lead byte tells the length and each later byte carries six bits: U+2502 becomes E2 94 82.
// The range is not checked, so the caller must pass a valid code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Looks back for the last lead byte and compares the length it announces with the bytes present.
// For text ending in E2 94, the lead is found at back = 2 and announces 3, so the result is 2.
// Three steps are enough, as a four-byte character with its lead further back is already complete.
std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<uint8_t>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = 1;
    if ((byte & 0xE0) == 0xC0) length = 2;
    if ((byte & 0xF0) == 0xE0) length = 3;
    if ((byte & 0xF8) == 0xF0) length = 4;
    return length > back ? back : 0;
  }
  return 0;
}

int Cp437Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (std::size_t i = 0; i < kCp437High.size(); ++i) {
    if (kCp437High[i] == cp) return static_cast<int>(0x80 + i);
  }
  return -1;
}

char32_t Cp437CodePoint(uint8_t byte) {
  if (byte < 0x80) return byte;
  return kCp437High[byte - 0x80];
}

std::string LocalText(std::string_view bytes, LocalTextMode mode) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto byte = static_cast<uint8_t>(c);
    // Tested first because the final 'J' is plain ASCII and would otherwise just be copied by the
    // last branch.
    if (mode.homeOnClear && EndsClear(bytes, i)) {
      out.push_back(c);
      out += kCursorHome;
    } else if (byte == '\n' && mode.crlf) {
      out += "\r\n";
    } else if (byte >= 0x80 && mode.utf8) {
      AppendUtf8(out, Cp437CodePoint(byte));
    } else if (byte >= 0x80 && byte <= 0x9F && mode.c1Controls) {
      out.push_back(kCp437C1Ascii[byte - 0x80]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Dropping '-' and '_' lets one search find each spelling: "en_GB.UTF-8" is searched as
// "ENGB.UTF8".
bool NamesUtf8(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c != '-' && c != '_') folded.push_back(AsciiUpper(c));
  }
  return folded.find("UTF8") != std::string::npos;
}

}  // namespace skarrow

/*
 * Checks how LocalText turns the program's CP437 output into bytes for a local terminal. The flags
 * of LocalTextMode each switch on one translation: glyphs in UTF-8, CR before a line feed, a
 * cursor home after a full clear, and letters in place of bytes that an 8-bit terminal would take
 * for C1 controls. They can be combined, and with the flags off the text comes back unchanged.
 * Escape sequences of the program have to survive them all.
 */
#include "text/local_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace skarrow {
namespace {

TEST(LocalTextTest, Cp437GlyphsInUtf8) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x80, "\u00C7"}, {0x81, "\u00FC"}, {0x9B, "\u00A2"}, {0x9E, "\u20A7"}, {0x9F, "\u0192"},
      {0xA9, "\u2310"}, {0xAE, "\u00AB"}, {0xB0, "\u2591"}, {0xB1, "\u2592"}, {0xB2, "\u2593"},
      {0xB3, "\u2502"}, {0xBA, "\u2551"}, {0xBB, "\u2557"}, {0xC0, "\u2514"}, {0xC4, "\u2500"},
      {0xC5, "\u253C"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xCE, "\u256C"}, {0xD9, "\u2518"},
      {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xDC, "\u2584"}, {0xDD, "\u258C"}, {0xDE, "\u2590"},
      {0xDF, "\u2580"}, {0xE0, "\u03B1"}, {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xE6, "\u00B5"},
      {0xEC, "\u221E"}, {0xF0, "\u2261"}, {0xF1, "\u00B1"}, {0xF8, "\u00B0"}, {0xF9, "\u2219"},
      {0xFA, "\u00B7"}, {0xFB, "\u221A"}, {0xFC, "\u207F"}, {0xFD, "\u00B2"}, {0xFE, "\u25A0"},
      {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    // The braces set utf8 and then crlf, so only the glyph translation is at work here.
    EXPECT_EQ(LocalText(std::string(1, static_cast<char>(c.byte)), {true, false}), c.utf8);
  }
}

// A code point of at least 0xA0 lies above the C1 range, so no high byte can turn into a control.
// The 128 distinct values prove that no two bytes share a glyph, and the ASCII half maps to
// itself.
TEST(LocalTextTest, EveryHighByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t cp = Cp437CodePoint(static_cast<uint8_t>(b));
    EXPECT_GE(cp, 0xA0u) << b;
    seen.insert(cp);
  }
  EXPECT_EQ(seen.size(), 128u);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(Cp437CodePoint(static_cast<uint8_t>(b)), static_cast<char32_t>(b));
}

TEST(LocalTextTest, ModesChangeOnlyWhatTheySay) {
  const std::string text = "\x1b[2J\x1b[1;1fA\xDB\n\r";
  // The text ends in "\n\r" to show that only the line feed gains a CR, giving "\r\n\r", and that
  // a CR on its own is left as it is.
  EXPECT_EQ(LocalText(text, {false, false}), text);
  EXPECT_EQ(LocalText(text, {false, true}), "\x1b[2J\x1b[1;1fA\xDB\r\n\r");
  EXPECT_EQ(LocalText(text, {true, false}), "\x1b[2J\x1b[1;1fA\u2588\n\r");
  EXPECT_EQ(LocalText(text, {true, true}), "\x1b[2J\x1b[1;1fA\u2588\r\n\r");
  EXPECT_EQ(LocalText(std::string("\0\x7f", 2), {true, true}), std::string("\0\x7f", 2));
}

TEST(LocalTextTest, AClearAlsoHomesTheCursorLikeADosScreen) {
  LocalTextMode dos;
  dos.homeOnClear = true;
  struct Case {
    const char* trace;
    std::string bytes;
    std::string shown;
  };
  // The home follows the clear directly, so a cursor move sent after it still has the last word.
  // Only the full "\x1b[2J" counts; "\x1b[0J", "\x1b[J" and a bare "2J" pass unchanged.
  const Case cases[] = {
      {"a clear alone", "\x1b[2J", "\x1b[2J\x1b[H"},
      {"the chat banner", "\x1b[2J** Press ESCape to end Chat mode.\n",
       "\x1b[2J\x1b[H** Press ESCape to end Chat mode.\n"},
      {"two clears", "\x1b[2JA\x1b[2J", "\x1b[2J\x1b[HA\x1b[2J\x1b[H"},
      {"a clear before a cursor move", "\x1b[2J\x1b[5;1fB", "\x1b[2J\x1b[H\x1b[5;1fB"},
      {"other sequences and a lone J", "\x1b[0J\x1b[2K2JJ\x1b[J", "\x1b[0J\x1b[2K2JJ\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(LocalText(c.bytes, dos), c.shown);
  }
  // With the other translations: a line end and a glyph around the clear.
  dos.utf8 = true;
  dos.crlf = true;
  EXPECT_EQ(LocalText("\xDB\n\x1b[2J\xDB", dos), "\u2588\r\n\x1b[2J\x1b[H\u2588");
  // Homing on a clear counts as a translation by itself, with the other flags off.
  EXPECT_TRUE(LocalTextMode{.homeOnClear = true}.Translates());
}

TEST(LocalTextTest, AnEightBitTerminalGetsNoC1Byte) {
  LocalTextMode eightBit;
  eightBit.c1Controls = true;
  std::string all;
  for (int b = 0x80; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  // Byte b stands at index b - 0x80, so 0x9B, the cent sign, is at 27 and becomes 'c'.
  const std::string shown = LocalText(all, eightBit);
  // 128-159 become their nearest ASCII letters; 160-255 are printable there.
  EXPECT_EQ(shown.substr(0, 32), "CueaaaaceeeiiiAAEaAooouuyOUcLYPf");
  EXPECT_EQ(shown.substr(32), all.substr(32));
  // A name and a score line with CP437 letters and a CP437 cent sign (which
  // would be CSI), around the program's own sequences and line ends.
  EXPECT_EQ(LocalText("\x1b[7;6fM\x81ller \x8e\x99\n\x9b" "2J", eightBit), "\x1b[7;6fMuller AO\nc2J");
  // Both translations apply to one text: the letter replaces 0x9B and the line feed still gains
  // its CR.
  eightBit.crlf = true;
  EXPECT_EQ(LocalText("\x9b\n", eightBit), "c\r\n");
  // A UTF-8 terminal gets the glyphs, not the letters.
  EXPECT_EQ(LocalText("\x9b", {true, false, true}), "\u00A2");
}

// Case doesn't matter, the hyphen may be absent, and the charset may stand alone or after a locale
// name and a dot. An empty name is not UTF-8.
TEST(LocalTextTest, Utf8LocaleNames) {
  struct Case {
    const char* name;
    bool utf8;
  };
  const Case cases[] = {{"UTF-8", true},  {"utf8", true},       {"C.UTF-8", true}, {"en_GB.utf-8", true},
                        {"C", false},     {"POSIX", false},     {"ANSI_X3.4-1968", false},
                        {"ISO-8859-1", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamesUtf8(c.name), c.utf8);
  }
}

}  // namespace
}  // namespace skarrow

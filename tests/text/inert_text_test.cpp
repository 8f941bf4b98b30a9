/*
 * Passes texts through InertText and compares the results byte for byte. A C0 control or DEL turns
 * into one space, so the length stays the same, while high bytes stay because they are CP437
 * letters and lines. Only 0xC2 needs its neighbour looked at: before 0x80-0x9F it would form a C1
 * control in UTF-8, so it is blanked.
 */
#include "text/inert_text.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

TEST(InertText, BlanksWhatWouldActAndKeepsCp437Letters) {
  struct Case {
    const char* trace;
    std::string text;
    std::string inert;
  };
  // In "\xc2\xc2\x9b" the second 0xC2 pairs with 0x9B and is blanked; the first then stands before
  // a space and stays. Literals are split, as in "\x9b" "2J", to keep the hex escape from taking
  // in the digit 2.
  const Case cases[] = {
      {"plain text", "Ann Lee who died in room 3", "Ann Lee who died in room 3"},
      {"C0: an OSC title and a bell", "Ann\x1b]0;owned\a", "Ann ]0;owned "},
      {"C0: a clipboard write", "\x1b]52;c;b3duZWQ=\x07x", " ]52;c;b3duZWQ= x"},
      {"C0: line ends, tab, NUL", std::string("a\r\nb\tc\0d", 8), "a  b c d"},
      {"DEL", "Ann\x7fLee", "Ann Lee"},
      {"8-bit C1 bytes are CP437 letters", "Ann\x9b" "2J\x85\x90", "Ann\x9b" "2J\x85\x90"},
      {"UTF-8 C1: CSI", "Ann\xc2\x9b" "2J", "Ann \x9b" "2J"},
      {"UTF-8 C1: the whole range", "\xc2\x80\xc2\x9f", " \x80 \x9f"},
      {"UTF-8 printable U+00A0-U+00BF stays", "\xc2\xa0\xc2\xa2\xc2\xbf", "\xc2\xa0\xc2\xa2\xc2\xbf"},
      {"0xC2 before another 0xC2", "\xc2\xc2\x9b", "\xc2 \x9b"},
      // It would pair with the next byte shown, a map's CP437 0x9B after @N.
      {"0xC2 at the end", "Ann\xc2", "Ann "},
      {"CP437 letters in a real name", "M\x81ller \x8e\x99 \x87\xa4", "M\x81ller \x8e\x99 \x87\xa4"},
      {"UTF-8 letters in a name", "M\xc3\xbcller", "M\xc3\xbcller"},
      {"255 and box drawing", "\xff\xc9\xcd\xbb", "\xff\xc9\xcd\xbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(InertText(c.text), c.inert);
  }
}

}  // namespace
}  // namespace skarrow

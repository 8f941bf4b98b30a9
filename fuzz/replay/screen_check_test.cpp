// The fuzz targets' screen rule must find what it is meant to find: a rule
// that never fires would let every target pass.

#include <gtest/gtest.h>

#include <string>

#include "harness/screen_check.h"

namespace skarrow::fuzz {
namespace {

// Rows expecting false matter as much as the others: a check that flagged every stream would pass
// the rest of the table.
TEST(ScreenCheck, FindsEveryControlButTheProgramsOwn) {
  struct Case {
    const char* trace;
    std::string stream;
    // The same bytes change meaning with this: 0x9b followed by 2J is a control for EightBit but a
    // plain letter for Cp437.
    Reads reads;
    // Holding some control byte is not enough: 0x05 here does not excuse an ESC in the stream.
    std::string sysops;
    bool found;
  };
  // Literals such as "\x9b" "2J" stay split because a hex escape takes in every hex digit after
  // it, so the 2 would join the escape.
  const Case cases[] = {
      {"cursor, clear, attributes", "\x1b[2J\x1b[1;1fA\x1b[7m \x1b[0m\x1b[37;40m\x1b[25;1f\b \b\r\n\a", Reads::Cp437, "",
       false},
      {"CP437 letters", "M\x81ller \x8e\x99\xc2\xa0", Reads::Utf8, "", false},
      {"OSC", "ab\x1b]0;owned\a", Reads::Cp437, "", true},
      {"DCS", "\x1bP+q\x1b\\", Reads::Cp437, "", true},
      {"APC", "\x1b_x\x1b\\", Reads::Cp437, "", true},
      {"a CSI of another kind", "\x1b[6n", Reads::Cp437, "", true},
      {"a negative cursor row", "\x1b[-1;5f", Reads::Cp437, "", true},
      {"ESC at the very end", "abc\x1b", Reads::Cp437, "", true},
      {"C0", "a\x05", Reads::Cp437, "", true},
      {"DEL", "a\x7f", Reads::Cp437, "", true},
      {"UTF-8 CSI", "a\xc2\x9b" "2J", Reads::Utf8, "", true},
      {"UTF-8 CSI on a CP437 terminal is two letters", "a\xc2\x9b" "2J", Reads::Cp437, "", false},
      {"8-bit CSI", "a\x9b" "2J", Reads::EightBit, "", true},
      {"8-bit CSI on a CP437 terminal is a letter", "a\x9b" "2J", Reads::Cp437, "", false},
      {"the sysop's own ESC", "x\x1b[5;5H\x1b[2J", Reads::Cp437, "map \x1b[5;5H", false},
      {"an ESC the sysop's files do not hold", "x\x1b]0;x\a", Reads::Cp437, "map \x05", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // An empty result means nothing foreign was found; the streamed second call runs only on
    // failure, to show the finding.
    EXPECT_EQ(!ForeignControl(c.stream, c.reads, c.sysops).empty(), c.found) << ForeignControl(c.stream, c.reads, c.sysops);
  }
}

}  // namespace
}  // namespace skarrow::fuzz

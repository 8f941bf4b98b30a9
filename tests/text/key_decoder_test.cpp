/*
 * Feeds terminal input to a KeyDecoder byte by byte and checks the PC key bytes it puts in the
 * queue. Ordinary bytes pass straight through, whereas ESC starts a sequence that is held until a
 * final byte completes it, another byte breaks it off or Expire gives it up. A recognised sequence
 * becomes a zero byte and a scan code. One that is complete but unknown becomes kScanUnknown, so
 * its bytes don't reach the program as typed letters.
 */
#include "text/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

// Feeds the bytes; with `expire` the 50 ms then pass with nothing more.
std::string Decode(std::string_view bytes, bool expire = false) {
  // A new decoder for each call keeps bytes held by one case out of the next. Without expire, an
  // unfinished sequence stays held and is missing from the result.
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  if (expire) decoder.Expire(keys);
  return std::string(keys.begin(), keys.end());
}

// An extended key as it stands in the queue, so F1 is 0 and then 59. The zero is built by count
// because a "\0" literal would convert to an empty string.
std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(KeyDecoderTest, TerminalSequencesBecomePcKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;
  };
  // A second parameter names the modifier: in "\x1b[15;5~" 15 is F5 and 5 is Ctrl, which gives 98,
  // four above the 94 of Ctrl-F1. Ctrl-left has no such code here and stays 75.
  const Case cases[] = {
      {"letters pass", "aZ? ", "aZ? "},
      {"Enter", "\r", "\r"},
      {"DEL is backspace", "\x7f", "\b"},
      {"Ctrl-H stays backspace", "\b", "\b"},
      {"CP437 byte passes", "\xB0", "\xB0"},
      {"NUL is Ctrl-@", std::string(1, '\0'), Ext(3)},
      {"xterm F1", "\x1bOP", Ext(59)},
      {"xterm F2", "\x1bOQ", Ext(60)},
      {"xterm F3", "\x1bOR", Ext(61)},
      {"xterm F4", "\x1bOS", Ext(62)},
      {"vt220 F1", "\x1b[11~", Ext(59)},
      {"vt220 F2", "\x1b[12~", Ext(60)},
      {"vt220 F3", "\x1b[13~", Ext(61)},
      {"vt220 F4", "\x1b[14~", Ext(62)},
      {"F5", "\x1b[15~", Ext(63)},
      {"16 is a gap", "\x1b[16~", Ext(kScanUnknown)},
      {"F6", "\x1b[17~", Ext(64)},
      {"F7", "\x1b[18~", Ext(65)},
      {"F10", "\x1b[21~", Ext(68)},
      {"F11", "\x1b[23~", Ext(133)},
      {"F12", "\x1b[24~", Ext(134)},
      {"linux console F1", "\x1b[[A", Ext(59)},
      {"linux console F5", "\x1b[[E", Ext(63)},
      {"Shift-F1 is no sysop key", "\x1b[1;2P", Ext(84)},
      {"Ctrl-F5", "\x1b[15;5~", Ext(98)},
      {"Alt-F6", "\x1b[17;3~", Ext(109)},
      {"up", "\x1b[A", Ext(72)},
      {"down", "\x1b[B", Ext(80)},
      {"right", "\x1b[C", Ext(77)},
      {"left", "\x1b[D", Ext(75)},
      {"application up", "\x1bOA", Ext(72)},
      {"Ctrl-left keeps its key", "\x1b[1;5D", Ext(75)},
      {"home", "\x1b[H", Ext(71)},
      {"end", "\x1b[F", Ext(79)},
      {"vt220 home", "\x1b[1~", Ext(71)},
      {"insert", "\x1b[2~", Ext(82)},
      {"delete", "\x1b[3~", Ext(83)},
      {"page up", "\x1b[5~", Ext(73)},
      {"page down", "\x1b[6~", Ext(81)},
      {"back-tab", "\x1b[Z", Ext(15)},
      {"private sequence", "\x1b[?1c", Ext(kScanUnknown)},
      {"unknown final", "\x1b[9x", Ext(kScanUnknown)},
      {"keys run together", "a\x1b[Ab\x1bOPc", std::string("a") + Ext(72) + "b" + Ext(59) + "c"},
      {"Alt+key is ESC and the key", "\x1bx", "\x1bx"},
      {"Alt+DEL", "\x1b\x7f", "\x1b\b"},
      {"two ESCs then a sequence", "\x1b\x1b\x1b[B", "\x1b\x1b" + Ext(80)},
      {"a control byte cuts a sequence short", "\x1b[1\r", Ext(kScanUnknown) + "\r"},
      {"ESC [ then a control byte", "\x1b[\r", "\x1b[\r"},
      {"an overlong sequence", "\x1b[11111111111111111111~", Ext(kScanUnknown)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

// ESC followed by O or [ may also be Alt with that key, so on expiry both bytes come out as typed.
// Once a parameter digit has followed, the whole is taken as one unknown key.
TEST(KeyDecoderTest, WhatIsHeldWhenTheTimeRunsOut) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"a lone ESC is the Esc key", "\x1b", "\x1b"},
      {"ESC O", "\x1bO", "\x1bO"},
      {"ESC [", "\x1b[", "\x1b["},
      {"a sequence cut short does nothing", "\x1b[1", Ext(kScanUnknown)},
      {"nothing held", "q", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes, true), c.keys);
  }
}

TEST(KeyDecoderTest, HoldsAnUnfinishedSequenceUntilItEnds) {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  decoder.Feed(27, keys);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('[', keys);
  decoder.Feed('1', keys);
  decoder.Feed('7', keys);
  // Nothing may come out early: an ESC let through here would be read as the Esc key.
  EXPECT_TRUE(keys.empty());
  decoder.Feed('~', keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(std::string(keys.begin(), keys.end()), Ext(64));
  decoder.Expire(keys);  // nothing held: no effect
  // The two bytes are the zero and the scan code of the single F6.
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
}  // namespace skarrow

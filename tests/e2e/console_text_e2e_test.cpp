#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// A sysop whose terminal is not UTF-8 takes bytes 128-159 as C1 controls:
// 0x9B is CSI there, so a CP437 cent sign followed by "2J" would clear the
// screen. The door shows such bytes as ASCII letters on that console.
TEST(ConsoleTextE2e, AnEightBitConsoleShowsCp437LettersAsAscii) {
  ScratchDir dir("ConsoleTextE2e");
  dir.Write("PEDETITL.TXT", "TITLE OF THE PIT \x80\x9a\r\npress a key\r\n");
  dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  PtySession s(SKARROW_BINARY, {"CMDLINE", "M\x81ller\x9b" "2J", "0", "0", "30"}, dir.path(),
               PtySession::Console::EightBit);
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  s.Pump(200);
  EXPECT_EQ(s.Row(0), "TITLE OF THE PIT CU") << s.ScreenText();
  EXPECT_EQ(s.Row(24).rfind(" Mullerc2J ", 0), 0u) << s.ScreenText();
  for (char c : s.Output()) {
    const auto byte = static_cast<uint8_t>(c);
    ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "a C1 byte reached the console: " << int{byte};
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace skarrow

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The keys of today's terminals as a caller's line brings them: DEL for
// Backspace.
class CallerKeysE2e : public ::testing::Test {
 protected:
  CallerKeysE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "KEYS TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("GENDOR0.TXT", "Skarrow BBS\r\nSysop\r\nCOM1\r\n30\r\n");
  }

  ScratchDir dir_;
};

TEST_F(CallerKeysE2e, TheCallersDelErasesInTheNameEntryAndInTheChat) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, {"GENERIC", caller.LineOption()}, dir_.path());
  ASSERT_TRUE(caller.WaitForText("Please enter your name:", 8000)) << caller.ScreenText();
  caller.Send("Jpo\x7f\x7fo");
  // The field is at row 1, column 25 (a BBS terminal homes on the clear
  // before the question; this emulator leaves the question where it was).
  ASSERT_TRUE(caller.WaitForText("Jo")) << caller.ScreenText();
  caller.Pump(200);
  EXPECT_EQ(caller.Row(0), std::string(24, ' ') + "Jo") << caller.ScreenText();
  caller.Send("\r");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(24).rfind(" Jo ", 0), 0u) << sysop.ScreenText();

  sysop.Send("\x1bOS");  // F4
  ASSERT_TRUE(caller.WaitForText("Chat mode engaged.")) << caller.ScreenText();
  caller.Send("hix\x7f!");
  ASSERT_TRUE(sysop.WaitForText("hi!")) << sysop.ScreenText();
  ASSERT_TRUE(caller.WaitForText("hi!")) << caller.ScreenText();
  EXPECT_EQ(sysop.ScreenText().find("^?"), std::string::npos) << sysop.ScreenText();
  // The sysop's Backspace (DEL on the console) erases as well.
  sysop.Send("oky\x7f");
  ASSERT_TRUE(caller.WaitForText("hi!ok")) << caller.ScreenText();
  caller.Pump(200);
  EXPECT_EQ(caller.ScreenText().find("hi!oky"), std::string::npos) << caller.ScreenText();
  sysop.Send("\x1b");
  ASSERT_TRUE(caller.WaitForText("KEYS TITLE")) << caller.ScreenText();

  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
}

}  // namespace
}  // namespace skarrow

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The keys of today's terminals as a caller's line brings them: DEL for
// Backspace, the cursor keys as ANSI sequences.
class CallerKeysE2e : public ::testing::Test {
 protected:
  CallerKeysE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "KEYS TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("GENDOR0.TXT", "Skarrow BBS\r\nSysop\r\nCOM1\r\n30\r\n");
    // A wide room, the 'pede starting at its middle row heading east.
    std::string map = "@START DIR=E\r\n" + std::string(60, '#') + "\r\n";
    for (int row = 2; row <= 21; ++row) {
      std::string line = "#" + std::string(58, ' ') + "#";
      if (row == 11) line[1] = 'S';
      map += line + "\r\n";
    }
    dir_.Write("MAP1.TXT", map + std::string(60, '#') + "\r\n");
  }

  // Pumps until the head's row passes `beyond` in the given direction (+1
  // down, -1 up); false after a few seconds.
  template <typename Screen>
  static bool HeadMoves(Screen& screen, int beyond, int direction) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
      const int row = HeadRow(screen);
      if (row > 0 && (row - beyond) * direction > 0) return true;
      screen.Pump(50);
    }
    return false;
  }

  ScratchDir dir_;
};

TEST_F(CallerKeysE2e, TheCallersDelErasesInTheNameEntryAndInTheChat) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, {"GENERIC", caller.LineOption()}, dir_.path());
  ASSERT_TRUE(caller.WaitForText("Please enter your name:", 8000)) << caller.ScreenText();
  caller.Send("Jpo\x7f\x7fo");
  // The field is at row 1, column 25, right after the question, which the
  // home after the clear puts at the top-left of this emulator too.
  ASSERT_TRUE(caller.WaitForText("Jo")) << caller.ScreenText();
  caller.Pump(200);
  EXPECT_EQ(caller.Row(0), "Please enter your name: Jo") << caller.ScreenText();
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

TEST_F(CallerKeysE2e, CursorKeysSteerFromBothSidesAndTheCallersLoneEscAsksToQuit) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  PtySession sysop(SKARROW_BINARY, {"CMDLINE", caller.LineOption(), "Jo", "1", "38400", "30"}, dir_.path());
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  // At the title the caller's cursor keys are no choice: no information
  // screen, no second title.
  caller.Send("\x1b[A\x1bOB");
  caller.Pump(300);
  EXPECT_EQ(caller.Row(0), "KEYS TITLE") << caller.ScreenText();

  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
  ASSERT_TRUE(HeadMoves(caller, 0, 1)) << caller.ScreenText();
  const int start = HeadRow(caller);
  EXPECT_EQ(start, 11) << caller.ScreenText();

  caller.Send("\x1b[B");  // the caller's down
  ASSERT_TRUE(HeadMoves(caller, start + 1, 1)) << "the caller's cursor key steers\n" << caller.ScreenText();
  ASSERT_TRUE(HeadMoves(sysop, start + 1, 1)) << sysop.ScreenText();
  sysop.Send("\x1b[A");  // the sysop's up
  ASSERT_TRUE(HeadMoves(caller, start, -1)) << "the sysop's cursor key steers\n" << caller.ScreenText();

  // A sequence that comes in pieces, as from a slow line, is still one key.
  caller.Send("\x1b");
  caller.Pump(30);
  caller.Send("[");
  caller.Pump(30);
  caller.Send("B");
  const int before = HeadRow(caller);
  ASSERT_TRUE(HeadMoves(caller, before + 1, 1)) << caller.ScreenText();
  EXPECT_EQ(caller.ScreenText().find("Quit Skarrowpit"), std::string::npos) << caller.ScreenText();

  caller.Send("\x1b");
  ASSERT_TRUE(caller.WaitForText("Quit Skarrowpit (Y/N)?")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("Quit Skarrowpit (Y/N)?")) << sysop.ScreenText();
  caller.Send("y");
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();

  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
}

}  // namespace
}  // namespace skarrow

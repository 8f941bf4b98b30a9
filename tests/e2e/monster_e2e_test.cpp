#include <gtest/gtest.h>

#include <string>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// Room 1: the player's 'pede runs along a long corridor on row 2; below it a
// monster 'pede starts at column 11 of row 5 heading west into a dead end.
// After ten moves it has walls on three sides and its own body on the fourth.
class MonsterE2e : public ::testing::Test {
 protected:
  MonsterE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "THE MONSTER TEST TITLE\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT",
               "@START DIR=E\r\n"
               "@MPEDE CHAR=u DIR=W LEN=2\r\n"
               "##############################################\r\n"
               "#S                                           #\r\n"
               "##############################################\r\n"
               "#############\r\n"
               "#          u#\r\n"
               "#############\r\n");
  }

  ScratchDir dir_;
};

TEST_F(MonsterE2e, MonsterCrawlsIntoADeadEndAndDiesStuck) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("THE MONSTER TEST TITLE")) << s.ScreenText();
  s.Send(" ");

  ASSERT_TRUE(s.WaitForText("Room:1")) << s.ScreenText();
  // It moves: its head goes west from column 11 with its body unrolling
  // behind it.
  ASSERT_TRUE(s.WaitForText("Qq", 5000)) << s.ScreenText();
  EXPECT_LT(s.Row(5).find('Q'), 11u);
  EXPECT_EQ(s.Row(5).find('u'), std::string::npos);

  // Stuck at column 1: the box would stand at column 1 - 11, kept on the
  // screen at column 0, row 4; its message on row 5.
  ASSERT_TRUE(s.WaitForText("*SCRRREEECH* *CRUNCH*", 10000)) << s.ScreenText();
  EXPECT_EQ(s.Row(4).substr(0, 23), ",---------------------.");
  EXPECT_EQ(s.Row(5).substr(0, 23), "|*SCRRREEECH* *CRUNCH*|");
  EXPECT_EQ(s.Row(6).substr(0, 23), "`---------------------'");

  // Once the box is gone the monster has vanished and its corridor is empty.
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    s.Pump(100);
    gone = s.Row(5) == "#           #";
  }
  EXPECT_TRUE(gone) << s.ScreenText();
  EXPECT_EQ(s.Row(4), "#############");
  EXPECT_EQ(s.Row(6), "#############");

  // Leave: the quit question, the title, "Q".
  s.Send("Z");
  ASSERT_TRUE(s.WaitForText("Quit Skarrowpit (Y/N)?")) << s.ScreenText();
  s.Send("Y");
  ASSERT_TRUE(s.WaitForText("THE MONSTER TEST TITLE")) << s.ScreenText();
  s.Send("Q");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(s.TerminalRestored());
}

}  // namespace
}  // namespace skarrow

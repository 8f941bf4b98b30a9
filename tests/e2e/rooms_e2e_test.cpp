#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// Two rooms joined by a door on row 2: room 1 is walled with '#', room 2 with
// '+' so the screen tells them apart. In room 2 the corridor ends in a wall.
class RoomsE2e : public ::testing::Test {
 protected:
  RoomsE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "THE ROOMS TEST TITLE\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT",
               "@START DIR=E\r\n"
               "@DOOR CHAR=1 DEST=2\r\n"
               "############\r\n"
               "#S        1#\r\n"
               "############\r\n");
    dir_.Write("MAP2.TXT",
               "+++++++++++++++++\r\n"
               "+               +\r\n"
               "+++++++++++++++++\r\n");
  }

  // The column of the head on row 2, or -1.
  static int HeadColumn(const PtySession& s) {
    const std::string row = s.Row(2);
    const std::size_t at = row.find('@');
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }

  ScratchDir dir_;
};

TEST_F(RoomsE2e, ThePedeCrossesIntoRoomTwoAndCrashes) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  s.Send(" ");

  // Room 1: the status line in reverse video on row 0, the 'pede moving right.
  ASSERT_TRUE(s.WaitForText("Score:0      Length:2    Room:1    'pedes:2")) << s.ScreenText();
  EXPECT_EQ(s.Row(0), " Score:0      Length:2    Room:1    'pedes:2");
  EXPECT_TRUE(s.Reverse(1, 0));
  EXPECT_TRUE(s.Reverse(20, 0));
  EXPECT_EQ(s.Row(1), "############");
  s.Pump(700);
  const int first = HeadColumn(s);
  s.Pump(700);
  const int later = HeadColumn(s);
  ASSERT_GE(first, 1) << s.ScreenText();
  EXPECT_GT(later, first) << s.ScreenText();

  // Through the door into room 2: the room is drawn and the status line says so.
  ASSERT_TRUE(s.WaitForText("Room:2", 10000)) << s.ScreenText();
  ASSERT_TRUE(s.WaitForText("+++++++++++++++++")) << s.ScreenText();
  EXPECT_TRUE(s.Reverse(1, 0));
  EXPECT_EQ(s.ScreenText().find("############"), std::string::npos) << "room 1 is gone";

  // The crash: the box on rows 1-3 from column 16 - 10 = 6, its message on row 2.
  ASSERT_TRUE(s.WaitForText("*SCREEEECH*", 10000)) << s.ScreenText();
  EXPECT_EQ(s.Row(1).substr(6, 23), ",---------------------.");
  EXPECT_EQ(s.Row(2).substr(6, 23), "| *SCREEEECH* *SPLAT* |");
  EXPECT_EQ(s.Row(3).substr(6, 23), "`---------------------'");
  EXPECT_FALSE(s.Reverse(6, 2));
  // The X marked the crash cell, (16, 2), before the box covered it.
  EXPECT_NE(s.Output().find("\x1b[3;17fX"), std::string::npos);

  // The box goes; the next 'pede starts in room 2 with one 'pede less.
  ASSERT_TRUE(s.WaitForText("'pedes:1", 10000)) << s.ScreenText();
  EXPECT_EQ(s.Row(1), "+++++++++++++++++");

  // Two more crashes end the game; the table, then the closing box.
  ASSERT_TRUE(s.WaitForText("Press a key to continue..", 20000)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("Skarrowpit High Scores"), std::string::npos);
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  EXPECT_FALSE(s.Reverse(0, 0)) << "the title menu shows row 0 in normal video";
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_TRUE(s.TerminalRestored());
}

TEST_F(RoomsE2e, AnEscapeEndsTheGameWithItsEntryInTheTable) {
  dir_.Write("MAP1.TXT",
             "@START DIR=E\r\n"
             "@DOOR CHAR=0 DEST=0\r\n"
             "########\r\n"
             "#S    0#\r\n"
             "########\r\n");
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  s.Send(" ");
  // The neck went for 20 points, then the message; in local mode the score
  // file asks for a name.
  ASSERT_TRUE(s.WaitForText("You escaped the catacombs...", 10000)) << s.ScreenText();
  EXPECT_EQ(s.Row(9), "                              You escaped the catacombs...");
  EXPECT_EQ(s.Row(0), " Score:20     Length:2    Room:0    'pedes:2");
  ASSERT_TRUE(s.WaitForText("Your name, for the records:")) << s.ScreenText();
  s.Send("Tess\r");
  ASSERT_TRUE(s.WaitForText("Press a key to continue..")) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("Skarrowpit High Scores"), std::string::npos) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("20 by Tess who escaped from room 1"), std::string::npos) << s.ScreenText();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_NE(dir_.Read("pedescor.dat").find("who escaped from room 1\r\n"), std::string::npos);
}

TEST_F(RoomsE2e, TheQuitQuestionReturnsToTheTitle) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Room:1")) << s.ScreenText();
  s.Pump(400);
  s.Send("z");
  ASSERT_TRUE(s.WaitForText("Quit Skarrowpit (Y/N)?")) << s.ScreenText();
  EXPECT_EQ(s.Row(13).substr(28, 26), "| Quit Skarrowpit (Y/N)? |");
  s.Send("y");
  ASSERT_TRUE(s.WaitForText("THE ROOMS TEST TITLE")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_EQ(dir_.Read("pedescor.dat"), "") << "a quit game reaches no score file";
}

}  // namespace
}  // namespace skarrow

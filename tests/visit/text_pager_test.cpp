/*
 * Checks how ShowTextFile lists a file: the cleared screen, the page turns at the More.. prompt,
 * keys that end the listing, long lines and a missing file. Each test puts a file into the fake
 * platform, queues keys where it needs them, and runs the listing through Show. The results are
 * read in two ways: the local console's bytes keep what has already been paged away, while the
 * display plane holds just the final page.
 */
#include "visit/text_pager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"
#include "text/format.h"

namespace skarrow {
namespace {

struct TextScreen : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  TextScreen() {
    AttachSysopKeys(door);
    SetUpLocalCaller(door);
  }
  uint8_t Show(const std::string& name) {
    // Clearing here leaves only this listing's output, so tests may compare from the first byte.
    fake.local.clear();
    return ShowTextFile(door, name);
  }
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += static_cast<char>(DisplayAt(door, x, y));
    return s;
  }
};

TEST_F(TextScreen, ShortFileShowsEveryLineWithoutPrompt) {
  fake.AddFile("PEDETITL.TXT", "Title\r\nSecond line\nLast without newline");
  EXPECT_EQ(Show("PEDETITL.TXT"), 0);
  EXPECT_EQ(fake.local.substr(0, 4), "\x1b[2J");
  EXPECT_NE(fake.local.find("1of3"), std::string::npos);  // the sysop bar
  EXPECT_NE(fake.local.find("\x1b[1;1fTitle"), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[2;1fSecond line"), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[3;1fLast without newline"), std::string::npos);
  EXPECT_EQ(fake.local.find("More.."), std::string::npos);
}

TEST_F(TextScreen, CrLfAndLfLookTheSame) {
  fake.AddFile("A.TXT", "one\r\ntwo\r\n");
  fake.AddFile("B.TXT", "one\ntwo\n");
  Show("A.TXT");
  // A copy, since the second listing overwrites the door's plane.
  const Plane a = door.planes.display;
  Show("B.TXT");
  EXPECT_EQ(door.planes.display, a);
}

TEST_F(TextScreen, LongFilePagesWithMoreAndEveryLineReachesTheScreen) {
  std::string text;
  for (int i = 1; i <= 50; ++i) text += Format("line %d\n", i);
  fake.AddFile("GENINFO1.TXT", text);
  // Keys only at the prompts: the listing runs to its end.
  fake.FeedKeysAt(fake.Seconds() + 1, "a");
  fake.FeedKeysAt(fake.Seconds() + 2, "b");
  EXPECT_EQ(Show("GENINFO1.TXT"), 0);
  for (int i = 1; i <= 50; ++i) EXPECT_NE(fake.local.find(Format("line %d", i)), std::string::npos) << i;
  EXPECT_NE(fake.local.find("\x1b[23;1fline 23\x1b[24;1fMore.."), std::string::npos);
  EXPECT_EQ(Row(0, 0, 6), "line 47");
  EXPECT_EQ(Row(3, 0, 6), "line 50");
}

// The prompt comes only when there is another line to show: exactly 23 lines end without one, and
// the 24th brings it.
TEST_F(TextScreen, TwentyThreeLinesFillAPageAndTheTwentyFourthTurnsIt) {
  std::string text;
  for (int i = 1; i <= 23; ++i) text += Format("L%d\n", i);
  fake.AddFile("P23.TXT", text);
  EXPECT_EQ(Show("P23.TXT"), 0);
  EXPECT_EQ(fake.local.find("More.."), std::string::npos);

  fake.AddFile("P24.TXT", text + "L24\n");
  fake.FeedKeysAt(fake.Seconds() + 1, "a");
  EXPECT_EQ(Show("P24.TXT"), 0);
  EXPECT_TRUE(fake.keys.empty());  // the prompt took the key
  const std::string bar =
      "\x1b[7m\x1b[25;1f Local user             Time left:240  Door time:0          F1] More       1of3\x1b[0m";
  // The page starts with the clear and the sysop's bar; the prompt stands on
  // row 23 by itself, and the next page starts the same way with line 24.
  EXPECT_EQ(fake.local.rfind("\x1b[2J" + bar + "\x1b[1;1fL1\x1b[2;1fL2", 0), 0u);
  EXPECT_NE(fake.local.find("\x1b[23;1fL23\x1b[24;1fMore..\x1b[2J" + bar + "\x1b[1;1fL24"), std::string::npos);
  EXPECT_EQ(Row(23, 0, 5), "      ");
}

// The key is already waiting when the listing starts, so only the first line is shown. The key is
// consumed and returned, where a listing that runs to its end gives 0.
TEST_F(TextScreen, KeyDuringTheListingEndsItAfterTheCurrentLine) {
  fake.AddFile("T.TXT", "one\ntwo\nthree\n");
  fake.FeedKeys(" ");
  EXPECT_EQ(Show("T.TXT"), ' ');
  EXPECT_EQ(Row(0, 0, 2), "one");
  EXPECT_EQ(Row(1, 0, 2), "   ");
}

// F1 is waiting in the same way, but it is carried out for the sysop and the listing goes on
// through the last line.
TEST_F(TextScreen, SysopKeyDuringTheListingDoesNotStopIt) {
  fake.AddFile("T.TXT", "one\ntwo\nthree\n");
  fake.FeedFunctionKey(1);
  EXPECT_EQ(Show("T.TXT"), 0);
  EXPECT_EQ(Row(2, 0, 4), "three");
  EXPECT_EQ(door.sysopBarPage, 1);
}

TEST_F(TextScreen, LongLinesAreCutToTheirRow) {
  // The first 90 characters are 85 x and 5 y. Row 0 shows 80 of them, the other ten are dropped,
  // and zz starts row 1.
  fake.AddFile("T.TXT", std::string(85, 'x') + "yyyyy" + "zz\nnext\n");
  Show("T.TXT");
  EXPECT_EQ(Row(0, 0, 79), std::string(80, 'x'));
  EXPECT_EQ(Row(1, 0, 1), "zz");  // the rest of a 90-character read goes on the next row
  EXPECT_EQ(Row(2, 0, 3), "next");
}

TEST_F(TextScreen, MissingFileGivesTheLocalErrorLineOnly) {
  // A remote caller is set up so that the empty remote output proves the error stays on the local
  // console.
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  // This mark survives only if the screen is not cleared before the file is found to be missing.
  PutDisplay(door, '#', 5, 5);
  EXPECT_EQ(Show("GENINFO2.TXT"), 0);
  EXPECT_EQ(fake.local, "Error SF2 reading \"GENINFO2.TXT\"!");
  EXPECT_EQ(fake.remote, "");
  EXPECT_EQ(DisplayAt(door, 5, 5), '#');
}

}  // namespace
}  // namespace skarrow

#include "visit/popup.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"
#include "terminal/screen.h"
#include "text/format.h"
#include "visit/text_pager.h"

namespace skarrow {
namespace {

struct Popup : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  Popup() {
    AttachSysopKeys(door);
    door.caller.name = "Local user";
    door.caller.doorMode = kLocal;
    StartClock(door);
  }
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += static_cast<char>(DisplayAt(door, x, y));
    return s;
  }
  // Fills the playfield with a pattern so restoring can be checked.
  void Pattern() {
    for (int y = 1; y < 24; ++y)
      for (int x = 0; x < 80; ++x) PutDisplay(door, static_cast<uint8_t>('A' + (x + y) % 26), x, y);
    Redraw(door);
  }
};

TEST_F(Popup, FrameAroundTheMessageWithTheCallersName) {
  fake.FeedKeys("k");
  fake.local.clear();
  EXPECT_EQ(PopupBox(door, 10, 5, 0, "@N wins"), 'k');
  // The box as drawn, then the blank cells put back.
  EXPECT_EQ(fake.local,
            "\x1b[6;11f,---------------.\x1b[7;11f|Local user wins|\x1b[8;11f`---------------'"
            "\x1b[6;11f                 \x1b[7;11f                 \x1b[8;11f                 ");
}

TEST_F(Popup, NameSubstitution) {
  struct Case {
    const char* message;
    const char* middle;
  } cases[] = {{"@n!", "|Local user!|"}, {"a@", "|a@|"}, {"@x@N", "|@xLocal user|"}, {"", "||"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fake.FeedKeys("k");
    fake.local.clear();
    PopupBox(door, 10, 5, 0, c.message);
    EXPECT_NE(fake.local.find(std::string("\x1b[7;11f") + c.middle), std::string::npos) << fake.local;
  }
}

TEST_F(Popup, EmptyMessageIsATwoCellFrame) {
  fake.FeedKeys("k");
  fake.local.clear();
  PopupBox(door, 10, 5, 0, "");
  EXPECT_EQ(fake.local.substr(0, 27), "\x1b[6;11f,.\x1b[7;11f||\x1b[8;11f`'");
}

TEST_F(Popup, BoxIsKeptOnTheScreen) {
  struct Case {
    int column, row;
    std::size_t length;
    int shownColumn, shownRow;
  } cases[] = {{75, 5, 20, 57, 5}, {10, 0, 5, 10, 1},  {10, 23, 5, 10, 21},
               {-5, 5, 5, 0, 5},   {10, 5, 76, 1, 5},  {10, 5, 90, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " len " << c.length);
    FakePlatform f;
    Door d{f};
    StartClock(d);
    f.FeedKeys("k");
    f.local.clear();
    PopupBox(d, c.column, c.row, 0, std::string(c.length, 'm'));
    const std::string expected = Format("\x1b[%d;%df,", c.shownRow + 1, c.shownColumn + 1);
    EXPECT_EQ(f.local.substr(0, expected.size()), expected);
    const std::size_t shown = c.length > 76 ? 76 : c.length;
    EXPECT_NE(f.local.find("," + std::string(shown, '-') + "."), std::string::npos);
  }
}

TEST_F(Popup, TimedBoxWaitsItsSecondsAndReturnsZero) {
  fake.FeedKeys("k");
  EXPECT_EQ(PopupBox(door, 10, 5, 2, "Timed"), 0);
  EXPECT_EQ(fake.sleeps, std::vector<int>{2000});
  EXPECT_TRUE(fake.LocalKeyWaiting());  // the key was not touched
}

TEST_F(Popup, KeyBoxNeverReturnsZeroAndCarriesOutSysopKeys) {
  fake.FeedFunctionKey(1);
  fake.FeedKeys("z");
  EXPECT_EQ(PopupBox(door, 10, 5, 0, "Wait"), 'z');
  EXPECT_EQ(door.sysopBarPage, 1);
}

TEST_F(Popup, RestoresWhatWasUnderIt) {
  Pattern();
  const Plane before = door.planes.display;
  fake.FeedKeys("k");
  PopupBox(door, 30, 10, 0, "Over the pattern");
  EXPECT_EQ(door.planes.display, before);
  EXPECT_EQ(door.planes.shadow[CellIndex(31, 11)], before[CellIndex(31, 11)]);
}

TEST_F(Popup, BoxOpenedOverAWaitingBoxRestoresItsOwnCells) {
  Pattern();
  const Plane before = door.planes.display;
  // F5 while the first box waits: the sysop types a message, which shows in a
  // timed box of its own over the waiting one.
  fake.FeedFunctionKey(5);
  fake.FeedKeys("Hello there\r");
  fake.FeedKeys("k");
  EXPECT_EQ(PopupBox(door, 30, 9, 0, "Waiting for a key here"), 'k');
  EXPECT_EQ(door.planes.display, before);
  EXPECT_NE(fake.local.find("|Hello there|"), std::string::npos);
}

struct TextScreen : Popup {
  uint8_t Show(const std::string& name) {
    fake.local.clear();
    return ShowTextFile(door, name);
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

TEST_F(TextScreen, KeyDuringTheListingEndsItAfterTheCurrentLine) {
  fake.AddFile("T.TXT", "one\ntwo\nthree\n");
  fake.FeedKeys(" ");
  EXPECT_EQ(Show("T.TXT"), ' ');
  EXPECT_EQ(Row(0, 0, 2), "one");
  EXPECT_EQ(Row(1, 0, 2), "   ");
}

TEST_F(TextScreen, SysopKeyDuringTheListingDoesNotStopIt) {
  fake.AddFile("T.TXT", "one\ntwo\nthree\n");
  fake.FeedFunctionKey(1);
  EXPECT_EQ(Show("T.TXT"), 0);
  EXPECT_EQ(Row(2, 0, 4), "three");
  EXPECT_EQ(door.sysopBarPage, 1);
}

TEST_F(TextScreen, LongLinesAreCutToTheirRow) {
  fake.AddFile("T.TXT", std::string(85, 'x') + "yyyyy" + "zz\nnext\n");
  Show("T.TXT");
  EXPECT_EQ(Row(0, 0, 79), std::string(80, 'x'));
  EXPECT_EQ(Row(1, 0, 1), "zz");  // the rest of a 90-character read goes on the next row
  EXPECT_EQ(Row(2, 0, 3), "next");
}

TEST_F(TextScreen, MissingFileGivesTheLocalErrorLineOnly) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  PutDisplay(door, '#', 5, 5);
  EXPECT_EQ(Show("GENINFO2.TXT"), 0);
  EXPECT_EQ(fake.local, "Error SF2 reading \"GENINFO2.TXT\"!");
  EXPECT_EQ(fake.remote, "");
  EXPECT_EQ(DisplayAt(door, 5, 5), '#');
}

}  // namespace
}  // namespace skarrow

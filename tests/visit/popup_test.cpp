/*
 * Checks that PopupBox frames a message, keeps the frame on the screen, waits for a key or for its
 * seconds, and puts back what it covered. The tests queue their keys on the fake platform first,
 * because the call runs to its end before it returns, and then compare the local console's bytes
 * or the door's display plane. Columns and rows passed in count from 0 but the escape sequences
 * count from 1, so column 10, row 5 appears as 6;11.
 */
#include "visit/popup.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"
#include "terminal/screen.h"
#include "text/format.h"

namespace skarrow {
namespace {

struct Popup : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  Popup() {
    AttachSysopKeys(door);
    SetUpLocalCaller(door);
  }
  std::string Row(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += static_cast<char>(DisplayAt(door, x, y));
    return s;
  }
  // Fills the playfield with a pattern so restoring can be checked.
  void Pattern() {
    // The letter depends on x + y, so cells put back one column or one row off would differ from
    // the pattern.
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

// The letter after @ works in either case. An @ at the end or before another letter stays as text,
// so "@x@N" keeps its first @ and replaces only the second.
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
  // 27 is three rows of 9 bytes: 7 for the cursor sequence and 2 for the frame.
  EXPECT_EQ(fake.local.substr(0, 27), "\x1b[6;11f,.\x1b[7;11f||\x1b[8;11f`'");
}

// A 20-character message needs a 22-cell frame, so column 75 moves to 57 and the frame ends at 78,
// one short of the last column. Three rows must end by row 23, hence row 23 becomes 21, and row 0
// becomes 1. Text is cut at 76 characters, which puts the frame at column 1.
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
    // The top of the frame, built in place (GCC 12 at -O3 takes "," + ... + "."
    // here for an overlapping copy, a false -Wrestrict).
    std::string top(shown + 2, '-');
    top.front() = ',';
    top.back() = '.';
    EXPECT_NE(f.local.find(top), std::string::npos);
  }
}

TEST_F(Popup, TimedBoxWaitsItsSecondsAndReturnsZero) {
  fake.FeedKeys("k");
  EXPECT_EQ(PopupBox(door, 10, 5, 2, "Timed"), 0);
  EXPECT_EQ(fake.sleeps, std::vector<int>{2000});
  EXPECT_TRUE(fake.LocalKeyWaiting());  // the key was not touched
}

TEST_F(Popup, KeyBoxNeverReturnsZeroAndCarriesOutSysopKeys) {
  // F1 must not end the box: it turns the sysop bar's page, and the wait goes on until z.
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
  // The corner is at (30, 10), so (31, 11) held the message's first character.
  EXPECT_EQ(door.planes.shadow[CellIndex(31, 11)], before[CellIndex(31, 11)]);
}

TEST_F(Popup, BoxOpenedOverAWaitingBoxRestoresItsOwnCells) {
  Pattern();
  const Plane before = door.planes.display;
  // F5 while the first box waits: the sysop types a message, which shows in a
  // timed box of its own over the waiting one.
  fake.FeedFunctionKey(5);
  // The order matters: the message entry takes everything up to the Return, which leaves k for the
  // waiting box.
  fake.FeedKeys("Hello there\r");
  fake.FeedKeys("k");
  EXPECT_EQ(PopupBox(door, 30, 9, 0, "Waiting for a key here"), 'k');
  EXPECT_EQ(door.planes.display, before);
  EXPECT_NE(fake.local.find("|Hello there|"), std::string::npos);
}

}  // namespace
}  // namespace skarrow

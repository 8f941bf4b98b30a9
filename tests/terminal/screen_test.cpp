/*
 * Drives the screen functions through a Door whose platform records local output as a string. The
 * tests put cells, call Redraw by way of the fixture and compare the exact escape sequences, so a
 * change in run joining or attribute order shows up at once. Redraw also updates the shadow, which
 * means a later expectation in the same test depends on what the earlier ones sent. The last test
 * swaps fixed strings for a terminal emulator and compares cells.
 */
#include "terminal/screen.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

class PlanesTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  Door door{fake};

  // What the next Redraw sends, with the output recorded so far dropped.
  std::string RedrawBytes() {
    // Without this, bytes from earlier calls would be counted as part of this redraw.
    fake.local.clear();
    Redraw(door);
    return fake.local;
  }
};

TEST_F(PlanesTest, RedrawWithNoDifferencesSendsNothing) { EXPECT_EQ(RedrawBytes(), ""); }

TEST_F(PlanesTest, GapOfSixIsResentGapOfSevenRepositions) {
  PutDisplay(door, 'A', 10, 5);
  PutDisplay(door, 'B', 17, 5);  // six unchanged cells between
  EXPECT_EQ(RedrawBytes(), "\x1b[6;11fA      B");
  // A at column 10 and B at 17 are already in the shadow, so only columns 11 to 13 differ. The run
  // therefore starts at one-based column 12.
  PutText(door, "xyz", 11, 5);
  PutDisplay(door, 'C', 10, 7);
  PutDisplay(door, 'D', 18, 7);  // seven between
  EXPECT_EQ(RedrawBytes(), "\x1b[6;12fxyz\x1b[8;11fC\x1b[8;19fD");
}

TEST_F(PlanesTest, GapCellsAreTakenFromTheDisplayPlane) {
  PutText(door, "hello", 2, 3);
  RedrawBytes();
  // Columns 1 and 7 change while 2 to 6 still match the shadow. That gap of five is below the
  // limit of six, so the unchanged letters are sent between the two digits.
  PutDisplay(door, '1', 1, 3);
  PutDisplay(door, '2', 7, 3);
  EXPECT_EQ(RedrawBytes(), "\x1b[4;2f1hello2");
}

TEST_F(PlanesTest, InverseTopRowExample) {
  door.planes.inverseTopRow = true;
  PutDisplay(door, 'S', 10, 0);
  PutDisplay(door, 'x', 3, 5);
  EXPECT_EQ(RedrawBytes(), "\x1b[1;11f\x1b[7mS\x1b[6;4f\x1b[0mx");
  // With the flag off, the same two places are sent again with no attribute codes. New characters
  // are needed, because equal cells would not be sent at all.
  door.planes.inverseTopRow = false;
  PutDisplay(door, 'T', 10, 0);
  PutDisplay(door, 'y', 3, 5);
  EXPECT_EQ(RedrawBytes(), "\x1b[1;11fT\x1b[6;4fy");
}

TEST_F(PlanesTest, ReverseVideoEndsWhenTheLastRunIsInTheTopRow) {
  door.planes.inverseTopRow = true;
  PutText(door, "Score", 1, 0);
  EXPECT_EQ(RedrawBytes(), "\x1b[1;2f\x1b[7mScore\x1b[0m");
}

TEST_F(PlanesTest, ColumnSeventyNineAndRowTwentyFourAreNeverSent) {
  PutDisplay(door, 'E', 79, 3);
  PutDisplay(door, 'F', 40, 24);
  EXPECT_EQ(RedrawBytes(), "");
  EXPECT_EQ(door.planes.shadow[CellIndex(79, 3)], ' ');
  EXPECT_EQ(door.planes.shadow[CellIndex(40, 24)], ' ');
  // Column 78 is the last one that is sent, which pins the border from the other side.
  PutDisplay(door, 'G', 78, 3);
  EXPECT_EQ(RedrawBytes(), "\x1b[4;79fG");
}

TEST_F(PlanesTest, CellChangedAndChangedBackIsNotSent) {
  PutDisplay(door, '@', 5, 5);
  PutDisplay(door, ' ', 5, 5);
  EXPECT_EQ(RedrawBytes(), "");
}

TEST_F(PlanesTest, InvalidateResendsTheWholeRectangle) {
  Invalidate(door, 14, 17, 66, 19);
  // Both corners belong to the rectangle: columns 14 to 66 are 53 cells, and rows 17 to 19 give
  // three runs.
  const std::string line(53, ' ');
  EXPECT_EQ(RedrawBytes(), "\x1b[18;15f" + line + "\x1b[19;15f" + line + "\x1b[20;15f" + line);
}

TEST_F(PlanesTest, ClearScreenBlanksDisplayAndShadowButNotTheMap) {
  PutDisplay(door, '#', 3, 3);
  PutMap(door, '#', 3, 3);
  fake.local.clear();
  ClearScreen(door);
  EXPECT_EQ(fake.local, "\x1b[2J");
  EXPECT_EQ(DisplayAt(door, 3, 3), ' ');
  EXPECT_EQ(MapAt(door, 3, 3), '#');
  EXPECT_EQ(RedrawBytes(), "");
}

TEST_F(PlanesTest, RepaintSendsEveryNonBlankCellButNotTheBlankTopRow) {
  door.planes.inverseTopRow = true;
  PutText(door, "Hi", 1, 0);
  PutDisplay(door, '#', 0, 1);
  // Brings the shadow level with the display first, so a plain Redraw would now send nothing and
  // the cells seen below come from the repaint.
  RedrawBytes();
  fake.local.clear();
  RepaintScreen(door);
  // The clear takes the sysop's bar with it; it is back before the cells.
  const std::string bar =
      "\x1b[7m\x1b[25;1f                        Time left:240  Door time:0          F1] More       1of3\x1b[0m";
  EXPECT_EQ(fake.local, "\x1b[2J" + bar + "\x1b[1;2f\x1b[7mHi\x1b[2;1f\x1b[0m#");
}

TEST_F(PlanesTest, NothingIsSentToACallerInLocalMode) {
  PutDisplay(door, 'A', 1, 1);
  Redraw(door);
  EXPECT_TRUE(fake.int14Calls.empty());
}

// Random puts and redraws, replayed through a real terminal emulator, must
// leave the terminal showing the DisplayPlane (rows 0-23, columns 0-78).
TEST_F(PlanesTest, DifferentialRedrawLeavesTheTerminalShowingTheDisplayPlane) {
  VTerm* vt = vterm_new(25, 80);
  // With UTF-8 off the emulator takes each byte as one character, as the redraw sends them.
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  std::mt19937 rng(1234);
  const char alphabet[] = " #+o@Qq^$.*!abc";
  for (int round = 0; round < 300; ++round) {
    // Switches every 50 rounds, so rounds 50 to 99 are inverse and 100 to 149 are not.
    door.planes.inverseTopRow = (round / 50) % 2 == 1;
    const int puts = static_cast<int>(rng() % 40);
    for (int i = 0; i < puts; ++i) {
      const int x = static_cast<int>(rng() % 80);
      const int y = static_cast<int>(rng() % 25);
      // The size of the array counts its closing zero byte; taking one off keeps that byte out of
      // the display.
      PutDisplay(door, static_cast<uint8_t>(alphabet[rng() % (sizeof alphabet - 1)]), x, y);
    }
    if (round % 97 == 0) Invalidate(door, 3, 4, 50, 9);
    fake.local.clear();
    Redraw(door);
    // The emulator keeps its screen from round to round, so a cell missed once stays wrong until
    // it is sent again.
    vterm_input_write(vt, fake.local.data(), fake.local.size());
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 79; ++x) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{y, x}, &cell);
        // The emulator reports a cell that holds no character as 0, which looks the same as a
        // space.
        const uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        ASSERT_EQ(shown, DisplayAt(door, x, y)) << "round " << round << " cell " << x << "," << y;
        // Only row 0 may be in reverse video.
        if (y > 0) {
          ASSERT_EQ(cell.attrs.reverse, 0u);
        }
      }
    }
  }
  vterm_free(vt);
}

}  // namespace
}  // namespace skarrow

/*
 * Compares what ShowHighScores draws on the local screen with screens built here row by row. The
 * ScoreTable fixture puts a list into a fake platform as pedescor.dat, calls the drawing code and
 * hands back the captured text; small formatters make the expected rows, each with its own cursor
 * position. The last two tests turn to a file that is held or absent, and read the recorded waits
 * and the error box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/door.h"
#include "scores/score_test_support.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/format.h"

namespace skarrow {
namespace {

const std::string kHeader =
    "\x1b[4;5f  (*>------------------------------------------------------------<*)  "
    "\x1b[5;5f   |                    Skarrowpit High Scores                    |   "
    "\x1b[6;5f  (*>------------------------------------------------------------<*)  ";

std::string Border(int row) {
  return Format("\x1b[%d;5f  (*>------------------------------------------------------------<*)  ", row);
}
std::string EmptyRow(int row) {
  return Format("\x1b[%d;5f   |                                                              |   ", row);
}
// Column 10 is the blank just left of the place number: an entry line starts in column 6 and has
// its bar in column 8.
std::string Mark(int row) { return Format("\x1b[%d;10f\x1b[5m*\x1b[0m", row); }
// The line of entry `n` of a Descending(...) list shown at `row`.
std::string Line(const std::vector<ScoreEntry>& list, int n, int row) {
  // Places count from 1, so n has to lie between 1 and the list's size; nothing here checks it.
  const ScoreEntry& e = list[static_cast<std::size_t>(n - 1)];
  if (n == 1) {
    // %-46s pads a short text but does not cut a long one, and %2d lets place 100 take a third
    // column.
    return Format("\x1b[%d;6f  |  \x1b[1m%2d] %5u by %-46s\x1b[0m |  ", row, n, unsigned{e.score}, e.text.c_str());
  }
  return Format("\x1b[%d;6f  |  %2d] %5u by %-46s |  ", row, n, unsigned{e.score}, e.text.c_str());
}

struct ScoreTable : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  ScoreTable() {
    door.caller.name = "Ann";
    StartClock(door);
  }
  std::string Show(const std::vector<ScoreEntry>& list, int position) {
    fake.AddFile("pedescor.dat", ListText(list));
    // Drops what earlier drawing in the same test left behind, so the result is one screen.
    fake.local.clear();
    ShowHighScores(door, position);
    return fake.local;
  }
};

TEST_F(ScoreTable, EntryLinesAreExact) {
  // ListText writes scores as signed 16-bit numbers, 65535 as -1 and 40000 as -25536, so this also
  // shows that they come back unsigned.
  std::vector<ScoreEntry> list = {{65535, "Ann who escaped from room 7"}, {40000, "Bob who died in room 12"}};
  list.push_back({5, std::string(50, 'x')});
  std::string shown = Show(list, 0);
  EXPECT_NE(shown.find("\x1b[7;6f  |  \x1b[1m 1] 65535 by Ann who escaped from room 7                   \x1b[0m |  "),
            std::string::npos);
  EXPECT_NE(shown.find("\x1b[8;6f  |   2] 40000 by Bob who died in room 12                        |  "),
            std::string::npos);
  // A text past 46 characters pushes the bar to the right.
  EXPECT_NE(shown.find("\x1b[9;6f  |   3]     5 by " + std::string(50, 'x') + " |  "), std::string::npos);
}

TEST_F(ScoreTable, LayoutsAroundTheNewEntry) {
  const std::vector<ScoreEntry> hundred = Descending(100);
  const std::vector<ScoreEntry> ninetyNine = Descending(99);
  // From place 9 on, first is two less than the position while five entries still fit: 50 gives 48
  // to 52, marked on row 13 + 50 - 48 = 15. Near the end the window stops at the last entry, so 98
  // of 99 gives 95 to 99 with the mark on row 16.
  struct Case {
    int position;
    const std::vector<ScoreEntry>* list;
    int first;     // the first entry below row 12, or 6 for the short layout
    int markRow;   // 0: no mark
  } cases[] = {
      {0, &hundred, 6, 0},     {1, &hundred, 6, 7},     {8, &hundred, 6, 14},
      {9, &hundred, 7, 15},    {50, &hundred, 48, 15},  {97, &ninetyNine, 95, 15},
      {98, &ninetyNine, 95, 16}, {99, &hundred, 96, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    std::string expected = kHeader;
    for (int n = 1; n <= 5; ++n) expected += Line(*c.list, n, n + 6);
    if (c.position < 9) {
      for (int n = 6; n <= 10; ++n) expected += Line(*c.list, n, n + 6);
    } else {
      expected += EmptyRow(12);
      for (int n = c.first; n < c.first + 5; ++n) expected += Line(*c.list, n, 13 + n - c.first);
    }
    if (c.markRow) expected += Mark(c.markRow);
    expected += Border(c.position < 9 ? 17 : 18);
    EXPECT_EQ(Show(*c.list, c.position), expected);
  }
}

TEST_F(ScoreTable, ShortFileShowsEmptyFramedRows) {
  const std::vector<ScoreEntry> seven = Descending(7);
  std::string expected = kHeader;
  for (int n = 1; n <= 7; ++n) expected += Line(seven, n, n + 6);
  for (int row = 14; row <= 16; ++row) expected += EmptyRow(row);
  expected += Border(17);
  EXPECT_EQ(Show(seven, 0), expected);

  // The new entry's mark only beside an entry that is there.
  expected = kHeader;
  // Place 20 lies past the seven entries, so the five lower rows stay empty, and entries 6 and 7
  // are not drawn either.
  for (int n = 1; n <= 5; ++n) expected += Line(seven, n, n + 6);
  expected += EmptyRow(12);
  for (int row = 13; row <= 17; ++row) expected += EmptyRow(row);
  expected += Border(18);
  EXPECT_EQ(Show(seven, 20), expected);

  EXPECT_EQ(Show({}, 0), kHeader + EmptyRow(7) + EmptyRow(8) + EmptyRow(9) + EmptyRow(10) + EmptyRow(11) +
                             EmptyRow(12) + EmptyRow(13) + EmptyRow(14) + EmptyRow(15) + EmptyRow(16) + Border(17));
}

TEST_F(ScoreTable, HeldFileWaitsSixTriesThenShowsOnlyTheHeader) {
  struct Case {
    int held;
    bool drawn;
  } cases[] = {{5, true}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    fake.holdFor["pedescor.dat"] = c.held;
    fake.sleeps.clear();
    fake.keys.clear();
    fake.FeedKeys(" ");
    const int64_t start = fake.nowMs;
    std::string shown = Show(Descending(99), 0);
    // Five waits lie between six tries: a file held for five opens at the sixth, and after a sixth
    // failure there is no further wait.
    EXPECT_EQ(fake.sleeps, std::vector<int>(5, 2000));
    EXPECT_EQ(shown.rfind(kHeader, 0), 0u);
    const bool box =
        shown.find("HS Error: scores file has been network-locked too long. Press a key.") != std::string::npos;
    EXPECT_EQ(box, !c.drawn);
    EXPECT_EQ(shown.find("by player 1") != std::string::npos, c.drawn);
    if (!c.drawn) {
      EXPECT_GE(fake.nowMs - start, 10000);
      EXPECT_TRUE(fake.keys.empty());
    }
  }
}

TEST_F(ScoreTable, MissingFileCountsAsAFailedTry) {
  fake.FeedKeys(" ");
  ShowHighScores(door, 0);
  EXPECT_EQ(fake.sleeps, std::vector<int>(5, 2000));
  EXPECT_NE(fake.local.find("HS Error: scores file has been network-locked too long."), std::string::npos);
}

}  // namespace
}  // namespace skarrow

/*
 * Checks the status line on screen row 0 cell by cell: the four counters from column 1 and the
 * ability words from column 55. Write puts the numbers into the door's game and player state and
 * has the line written; the tests then read the display plane back, or redraw and look at the
 * bytes sent to the local screen. The display carries over from one Write to the next, which the
 * blanking and changed-digits tests depend on.
 */
#include "engine/status_line.h"

#include <gtest/gtest.h>

#include "engine/pede_fixture.h"
#include "terminal/screen.h"

namespace skarrow {
namespace {

class StatusLineTest : public PedeFixture {
 protected:
  void Write(int score, int length, int room, int spare) {
    door.game.score = static_cast<uint16_t>(score);
    // The head sits in segment 50, so length 2 means tail 49 and length 20 means tail 31.
    door.player.tail = static_cast<int16_t>(51 - length);
    door.game.room = static_cast<int16_t>(room);
    door.game.sparePedes = static_cast<int16_t>(spare);
    WriteStatusLine(door);
  }
};

TEST_F(StatusLineTest, ExactRows) {
  const std::string blank25(25, ' ');
  struct Case {
    int score, length, room, spare;
    std::string text;       // from column 1
    std::string abilities;  // columns 55-79
  } cases[] = {
      {0, 2, 1, 2, "Score:0      Length:2    Room:1    'pedes:2", blank25},
      {120, 9, 3, 1, "Score:120    Length:9    Room:3    'pedes:1", blank25},
      {5, 10, 12, 0, "Score:5      Length:10   Room:12   'pedes:0", "TEETH                    "},
      {65535, 19, 100, 2, "Score:65535  Length:19   Room:100  'pedes:2", "TEETH                    "},
      {40000, 20, 7, 2, "Score:40000  Length:20   Room:7    'pedes:2", "TEETH BOMB               "},
      {1, 50, 0, -1, "Score:1      Length:50   Room:0    'pedes:-1", "TEETH BOMB               "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(c.score, c.length, c.room, c.spare);
    const std::string row = Row(0);
    EXPECT_EQ(row[0], ' ') << "column 0 is never written";
    EXPECT_EQ(row.substr(1, c.text.size()), c.text);
    EXPECT_EQ(row.substr(55), c.abilities);
  }
}

TEST_F(StatusLineTest, ColumnZeroAndTheGapAreLeftAlone) {
  PutDisplay(door, 'Z', 0, 1);  // a neighbour that must not change
  door.planes.display[CellIndex(0, 0)] = '*';
  PutText(door, "gap", 47, 0);
  Write(0, 2, 1, 2);
  EXPECT_EQ(DisplayAt(door, 0, 0), '*');
  EXPECT_EQ(Row(0).substr(47, 3), "gap");
  EXPECT_EQ(DisplayAt(door, 0, 1), 'Z');
}

TEST_F(StatusLineTest, WordsThatNoLongerApplyAreBlanked) {
  Write(0, 25, 1, 2);
  EXPECT_EQ(Row(0).substr(55, 11), "TEETH BOMB ");
  Write(0, 12, 1, 2);
  EXPECT_EQ(Row(0).substr(55), "TEETH" + std::string(20, ' '));
  Write(0, 3, 1, 2);
  EXPECT_EQ(Row(0).substr(55), std::string(25, ' '));
}

TEST_F(StatusLineTest, OnlyTheChangedDigitsAreSent) {
  Write(5, 2, 1, 2);
  Redraw(door);
  fake.local.clear();
  Write(10, 2, 1, 2);
  Redraw(door);
  // The score digits start at column 7, which is the terminal's column 8. Going from 5 to 10
  // changes two cells, '5' to '1' and blank to '0', so two digits go out in reverse video.
  EXPECT_EQ(fake.local, "\x1b[1;8f\x1b[7m10\x1b[0m");
}

}  // namespace
}  // namespace skarrow

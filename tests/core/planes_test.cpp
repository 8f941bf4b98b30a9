/*
 * Checks the edges of the display and map planes, 80 columns by 25 rows: which writes are dropped,
 * where text runs on, and what a read outside gives.
 */
#include "core/planes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/door.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

class PlanesTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  Door door{fake};
};

TEST_F(PlanesTest, PutDisplayAndPutMapIgnoreNoPosition) {
  struct Case {
    int x, y;
    bool written;
  } cases[] = {{0, 0, false}, {-1, 0, false}, {0, -3, false}, {-2, -2, false},
               {0, 5, true},  {5, 0, true},   {79, 24, true}, {80, 1, false}, {1, 25, false}, {-1, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // A fresh door for each case, so a Z from an earlier one is not counted.
    Door d{fake};
    PutDisplay(d, 'Z', c.x, c.y);
    PutMap(d, 'Z', c.x, c.y);
    // Counting over the whole plane also catches a stray write: unchecked, 80,1 would be cell 1 *
    // 80 + 80 = 160, which is 0,2.
    const bool displayed = std::count(d.planes.display.begin(), d.planes.display.end(), 'Z') == 1;
    const bool mapped = std::count(d.planes.map.begin(), d.planes.map.end(), 'Z') == 1;
    EXPECT_EQ(displayed, c.written);
    EXPECT_EQ(mapped, c.written);
  }
}

TEST_F(PlanesTest, DisplayNeverHoldsZero) {
  PutDisplay(door, 0, 3, 3);
  PutText(door, std::string("a\0b", 3), 10, 3);
  EXPECT_EQ(DisplayAt(door, 3, 3), ' ');
  EXPECT_EQ(DisplayAt(door, 11, 3), ' ');
  EXPECT_EQ(DisplayAt(door, 12, 3), 'b');
}

TEST_F(PlanesTest, PutTextRunsOnIntoTheNextRowAndStopsAtThePlaneEnd) {
  // Cell 2 * 80 + 78 = 238 takes a, 239 takes b, and 240 is column 0 of row 3.
  PutText(door, "abc", 78, 2);
  EXPECT_EQ(DisplayAt(door, 78, 2), 'a');
  EXPECT_EQ(DisplayAt(door, 79, 2), 'b');
  EXPECT_EQ(DisplayAt(door, 0, 3), 'c');
  PutText(door, "xyz", 78, 24);  // the last two cells, the rest dropped
  EXPECT_EQ(DisplayAt(door, 79, 24), 'y');
}

TEST_F(PlanesTest, OutsideThePlaneReadsAsWallAndVoid) {
  EXPECT_EQ(DisplayAt(door, -1, 5), '#');
  EXPECT_EQ(DisplayAt(door, 80, 5), '#');
  EXPECT_EQ(MapAt(door, 5, 25), kVoid);
}

}  // namespace
}  // namespace skarrow

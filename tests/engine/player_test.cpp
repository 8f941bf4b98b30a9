/*
 * Checks that the 'pede's segment array and the DisplayPlane stay in step when it moves, grows, is
 * cut or has its head drawn. The array fills from its end: the head stays at index 50, `tail` is
 * the index of the last live segment, and the length is 51 minus `tail`. The fixture lays a
 * straight 'pede into both, the engine changes them, and the tests read both back.
 */
#include "engine/player.h"

#include <gtest/gtest.h>

#include "core/rules.h"
#include "engine/pede_fixture.h"

namespace skarrow {
namespace {

class PlayerTest : public PedeFixture {
 protected:
  PlayerTest() {
    DrawRoom({"##############################",
              "#                            #",
              "#                            #",
              "#                            #",
              "##############################"},
             3);
  }
};

TEST(DirectionStepTest, KeypadDigits) {
  struct Case {
    uint8_t digit;
    int dx, dy;
  } cases[] = {{1, -1, 1}, {2, 0, 1}, {3, 1, 1},  {4, -1, 0}, {5, 0, 0},  {6, 1, 0},
               {7, -1, -1}, {8, 0, -1}, {9, 1, -1}, {0, 0, 0},  {10, 0, 0}, {255, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << int{c.digit});
    const Step s = DirectionStep(static_cast<DirectionCode>(c.digit));
    EXPECT_EQ(s.dx, c.dx);
    EXPECT_EQ(s.dy, c.dy);
  }
}

TEST_F(PlayerTest, GrowFiveKeepsTheTailInItsCellForFiveTicks) {
  LayPede(10, 5, DirectionCode::East, 3);  // tail at (8, 5)
  // The five new segments start folded at (0, 0), since LayPede clears the array. They use up five
  // ticks before (8, 5) becomes the tail segment, so the sixth tick is the first to blank it.
  GrowPlayerPede(door, 5);
  EXPECT_EQ(Length(), 8);
  for (int tick = 1; tick <= 5; ++tick) {
    SCOPED_TRACE(tick);
    Tick();
    EXPECT_EQ(DisplayAt(door, 8, 5), 'o');
  }
  Tick();
  EXPECT_EQ(DisplayAt(door, 8, 5), ' ');
  EXPECT_EQ(DisplayAt(door, 9, 5), 'o');
  EXPECT_EQ(Head(), (CellPos{16, 5}));
}

TEST_F(PlayerTest, GrowNeverTakesTheTailBelowOne) {
  LayPede(25, 5, DirectionCode::East, 20);
  // Growing by 5 from here would give -2; the tail stops at 1 instead, a length of 50.
  door.player.tail = 3;  // length 48
  GrowPlayerPede(door, 5);
  EXPECT_EQ(door.player.tail, 1);
  GrowPlayerPede(door, 0);
  EXPECT_EQ(door.player.tail, 1);
}

// A cut takes the struck segment and all behind it. Column 17 is segment 47, so the tail becomes
// 48 and three segments play on; column 18 leaves two, which counts as eaten.
TEST_F(PlayerTest, CutCases) {
  // Head at (20, 5), six long: segments 45..50 at columns 15..20.
  struct Case {
    const char* what;
    int x, y;
    int tail;
    RoomEnd result;
  } cases[] = {
      {"at the tail", 15, 5, 46, RoomEnd::Playing},
      {"leaving three", 17, 5, 48, RoomEnd::Playing},
      {"leaving two", 18, 5, 49, RoomEnd::Eaten},
      {"at the head", 20, 5, 51, RoomEnd::Eaten},
      {"at no segment", 3, 4, 51, RoomEnd::Eaten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawRoom({"#                            #"}, 5);
    LayPede(20, 5, DirectionCode::East, 6);
    EXPECT_EQ(CutPlayerPede(door, c.x, c.y), c.result);
    EXPECT_EQ(door.player.tail, c.tail);
    for (int i = 45; i <= 50; ++i) {
      const CellPos cell = door.player.segments[i];
      EXPECT_EQ(cell.x, 15 + i - 45) << "positions are left as they are";
      const uint8_t expected = i < c.tail ? ' ' : (i == 50 ? '@' : 'o');
      EXPECT_EQ(DisplayAt(door, cell.x, cell.y), expected) << "segment " << i;
    }
    // The status line is written with the new length.
    EXPECT_NE(Row(0).find("Length:" + std::to_string(51 - c.tail) + " "), std::string::npos) << Row(0);
  }
}

// The first cut matches no segment and takes the whole 'pede; the second starts from length zero
// and must not push the tail past 51.
TEST_F(PlayerTest, CutOfANothingLeftPedeChangesNothing) {
  LayPede(20, 5, DirectionCode::East, 6);
  EXPECT_EQ(CutPlayerPede(door, 1, 1), RoomEnd::Eaten);
  EXPECT_EQ(CutPlayerPede(door, 1, 1), RoomEnd::Eaten);
  EXPECT_EQ(door.player.tail, 51);
}

TEST_F(PlayerTest, DrawPlayerHeadWritesNeckAndHead) {
  door.player.segments[kPlayerNeck] = {4, 4};
  door.player.segments[kPlayerHead] = {5, 4};
  DrawPlayerHead(door);
  EXPECT_EQ(DisplayAt(door, 4, 4), 'o');
  EXPECT_EQ(DisplayAt(door, 5, 4), '@');
  // A folded neck, at (0, 0), draws nothing.
  door.planes.display[0] = '#';
  door.player.segments[kPlayerNeck] = {};
  DrawPlayerHead(door);
  EXPECT_EQ(DisplayAt(door, 0, 0), '#');
}

}  // namespace
}  // namespace skarrow

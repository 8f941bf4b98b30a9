/*
 * Runs a 'pede into one prepared cell and checks what that cell does to it: feeds it, ends the
 * room, fires a trigger, gets bitten or is simply passed over. Reset puts the door back to a small
 * walled room, Put writes the cell under test into both planes, and RunInto lays the 'pede beside
 * it and runs a single tick. The cases of a loop share one door, so Reset has to come before the
 * cell is written and the tick is run.
 */
#include "engine/collision.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/pede_fixture.h"

namespace skarrow {
namespace {

// The head stands at (30, 5) moving right; the thing under test lies at (31, 5).
class CollisionTest : public PedeFixture {
 protected:
  static constexpr int kX = 31;
  static constexpr int kY = 5;

  CollisionTest() { Reset(); }

  // Triggers and door.gameFlags are not cleared here, so a looping test that reads them has to
  // clear them itself.
  void Reset() {
    door.planes.display.fill(' ');
    door.planes.map.fill(kVoid);
    DrawBox(0, 1, 40, 14);
    door.game = GameState{};
    door.game.room = 3;
    door.foodBomb = FoodAndBomb{};
    door.items.doors.fill(DoorRecord{});
    door.items.monsters[0].reset();
    fake.local.clear();
  }
  // Sign and tag are given apart because the outcome depends on both: '#' on tag '1' is a shut
  // door, a blank on the same tag an open one.
  void Put(uint8_t shown, uint8_t tag) {
    PutDisplay(door, shown, kX, kY);
    PutMap(door, tag, kX, kY);
  }
  // One tick with the 'pede of `length` running into the cell.
  void RunInto(int length) {
    LayPede(kX - 1, kY, DirectionCode::East, length);
    Tick();
  }
  // Room scores are stored from index 0, so room 3, set by Reset, counts in roomScore[2].
  uint16_t RoomPoints() const { return door.game.roomScore[2]; }
};

TEST_F(CollisionTest, FoodIsWorthMoreTheSoonerItIsEaten) {
  // Five points, and five more for each full ten ticks left: 9 gives 5, 10 gives 10, 25 gives 2 *
  // 5 + 5 = 15 and 255 gives 25 * 5 + 5 = 130.
  struct Case {
    int ticksLeft;
    int points;
  } cases[] = {{1, 5}, {9, 5}, {10, 10}, {19, 10}, {20, 15}, {25, 15}, {255, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksLeft);
    Reset();
    door.game.score = 100;
    // Slot 4 is used while the slots before it are free, so the item has to be looked up by its
    // cell.
    door.foodBomb.food[4] = {kX, kY, static_cast<int16_t>(c.ticksLeft)};
    Put('^', kFloor);
    RunInto(5);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(door.game.score, 100 + c.points);
    EXPECT_EQ(RoomPoints(), c.points);
    EXPECT_EQ(Length(), 6);
    EXPECT_EQ(door.foodBomb.food[4].ticksLeft, 0) << "its slot is freed";
    EXPECT_EQ(DisplayAt(door, kX, kY), '@');
    EXPECT_NE(Row(0).find("Score:" + std::to_string(100 + c.points) + " "), std::string::npos);
  }
}

TEST_F(CollisionTest, FoodWithoutASlotIsWorthFive) {
  Put('^', kFloor);
  RunInto(5);
  EXPECT_EQ(door.game.score, 5);
  EXPECT_EQ(Length(), 6);
}

TEST_F(CollisionTest, GrowthStopsAtFifty) {
  // Treasure adds five segments and 50 points, food one segment and 5 points. The cap cuts the
  // growth only: '$' at length 47 gives 50, not 52, and the points are paid in full even at 50.
  struct Case {
    uint8_t shown;
    int length;
    int after;
    int points;
  } cases[] = {{'$', 2, 7, 50}, {'$', 44, 49, 50}, {'$', 47, 50, 50}, {'$', 50, 50, 50},
               {'^', 49, 50, 5}, {'^', 50, 50, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << " at length " << c.length);
    Reset();
    // A long 'pede needs a long straight row behind it.
    door.planes.display.fill(' ');
    // With its head at column 60 a 'pede of 50 reaches back to column 11, more than the box drawn
    // by Reset can hold, so the whole plane becomes floor.
    door.planes.map.fill(kFloor);
    LayPede(60, kY, DirectionCode::East, c.length);
    PutDisplay(door, c.shown, 61, kY);
    Tick();
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(Length(), c.after);
    EXPECT_EQ(door.game.score, c.points);
  }
}

TEST_F(CollisionTest, Doors) {
  // The sign decides whether a door is shut: '#' and '+' crash the 'pede, a blank lets it through,
  // and '=' is passed over without leaving the room.
  struct Case {
    const char* what;
    uint8_t sign;
    uint8_t tag;
    RoomEnd result;
    int room;
  } cases[] = {
      {"open door", ' ', '1', RoomEnd::DoorTaken, 7},
      {"door out of the catacombs", ' ', '0', RoomEnd::DoorTaken, 0},
      {"closed with a wall sign", '#', '1', RoomEnd::Crashed, 3},
      {"closed with a plus", '+', '1', RoomEnd::Crashed, 3},
      {"closed with another sign", '=', '1', RoomEnd::Playing, 3},
      {"a digit without a door record", ' ', '7', RoomEnd::Playing, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Tag '1' leads to record 1 and so to room 7. Tag '0' needs no record and gives room 0, while
    // '7' finds a cleared record and counts as plain floor.
    door.items.doors[1].dest = 7;
    Put(c.sign, c.tag);
    RunInto(4);
    EXPECT_EQ(door.game.roomEnd, c.result);
    EXPECT_EQ(door.game.room, c.room);
    if (c.result == RoomEnd::DoorTaken) {
      EXPECT_EQ(door.game.previousRoom, 3);
      // Head drawn and on the screens before the room ends.
      EXPECT_EQ(door.planes.shadow[CellIndex(kX, kY)], '@');
      EXPECT_EQ(door.planes.shadow[CellIndex(kX - 1, kY)], 'o');
    } else {
      EXPECT_EQ(door.game.previousRoom, 0);
    }
  }
}

TEST_F(CollisionTest, CrashMarksTheCellPastThePlanes) {
  // A 'q' still kills at length 9, one short of the length that can bite, and a 'Q' kills even a
  // 'pede of 30.
  struct Case {
    uint8_t shown;
    int length;
  } cases[] = {{'#', 2}, {'+', 5}, {'o', 3}, {'@', 3}, {'Q', 2}, {'Q', 30}, {'q', 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << " at length " << c.length);
    Reset();
    Put(c.shown, c.shown == 'q' || c.shown == 'Q' ? uint8_t{'u'} : kSolid);
    RunInto(c.length);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Crashed);
    // Cursor positions in the output count from 1, row first, so cell (31, 5) is addressed as
    // 6;32.
    EXPECT_EQ(fake.local, "\x1b[6;32fX") << "only the X reaches the screens in the crash tick";
    EXPECT_EQ(DisplayAt(door, kX, kY), c.shown) << "the plane keeps what was there";
    EXPECT_EQ(DisplayAt(door, kX - 1, kY), 'o') << "the neck";
    EXPECT_EQ(door.game.score, 0);
  }
}

TEST_F(CollisionTest, PassedOver) {
  struct Case {
    uint8_t shown;
    uint8_t tag;
  } cases[] = {{'.', kTrailMark}, {'*', kTrailMark}, {'!', kTrailMark}, {'=', 'c'}, {' ', kVoid}, {' ', 'u'},
               {'x', kFloor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown);
    Reset();
    Put(c.shown, c.tag);
    RunInto(12);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(DisplayAt(door, kX, kY), '@');
    EXPECT_EQ(door.game.score, 0);
    EXPECT_EQ(Length(), 12);
  }
}

TEST_F(CollisionTest, BiteAMonsterFromLengthTen) {
  // A monster of three standing across the row: tail (31, 6), body (31, 5),
  // head (31, 4); the player bites its middle segment.
  struct Case {
    int length;
    int minLength;
    bool dies;
  } cases[] = {{10, 2, true}, {12, 1, false}, {30, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Reset();
    auto m = std::make_unique<MonsterPede>();
    // The head sits at index 10, so first = 8 makes three segments. A bite at index 9 takes that
    // segment and the tail and leaves one: a minLength of 2 or 3 then kills the monster, while 1
    // lets it live on with first = 10.
    m->first = 8;
    m->minLength = static_cast<uint8_t>(c.minLength);
    m->reward = 25;
    m->threshold = 65535;  // it stays still in this tick
    m->change.set = 0x4;
    m->body[8] = {kX, kY + 1, ' '};
    m->body[9] = {kX, kY, ' '};
    m->body[10] = {kX, kY - 1, ' '};
    door.items.monsters[0] = std::move(m);
    for (int i = 8; i <= 10; ++i) {
      const MonsterSegment& s = door.items.monsters[0]->body[static_cast<std::size_t>(i)];
      PutDisplay(door, i == 10 ? 'Q' : 'q', s.x, s.y);
      PutMap(door, 'u', s.x, s.y);
    }
    // Without this the 0x4 set by a monster's death in one case would still stand in the next.
    door.gameFlags = 0;
    RunInto(c.length);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(Length(), c.length) << "the bite gives no length";
    EXPECT_NE(fake.local.find("|*CHOMP*|"), std::string::npos);
    EXPECT_EQ(DisplayAt(door, kX, kY), '@');
    EXPECT_EQ(DisplayAt(door, kX, kY + 1), ' ') << "the monster's tail is gone";
    if (c.dies) {
      EXPECT_EQ(door.items.monsters[0], nullptr);
      EXPECT_EQ(door.game.score, 25);
      EXPECT_EQ(RoomPoints(), 25);
      EXPECT_EQ(door.gameFlags, 0x4u);
      EXPECT_EQ(DisplayAt(door, kX, kY - 1), ' ');
    } else {
      ASSERT_NE(door.items.monsters[0], nullptr);
      EXPECT_EQ(door.items.monsters[0]->first, 10);
      EXPECT_EQ(door.game.score, 0);
      EXPECT_EQ(DisplayAt(door, kX, kY - 1), 'Q');
    }
  }
}

TEST_F(CollisionTest, TriggerFiredByThePlayer) {
  auto t = std::make_unique<TriggerRecord>();
  t->change.set = 0x2;
  // Trigger letters start at 'k', so the tag 'n' below means record 'n' - 'k' = 3.
  door.items.triggers[3] = std::move(t);
  Put(' ', 'n');
  RunInto(4);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_EQ(door.gameFlags, 0x2u);
  EXPECT_EQ(DisplayAt(door, kX, kY), '@');
}

TEST_F(CollisionTest, RoomsAboveOneHundredCountInTheSpareSlot) {
  door.game.room = 150;
  // The filling of 7 makes a stray write to any numbered slot visible.
  door.game.roomScore.fill(7);
  Put('$', kFloor);
  RunInto(3);
  EXPECT_EQ(door.game.score, 50);
  EXPECT_EQ(door.game.spareRoomScore, 50);
  for (uint16_t s : door.game.roomScore) EXPECT_EQ(s, 7);
}

TEST_F(CollisionTest, ScoreWrapsAt65536) {
  // The score is kept in 16 bits: 65530 + 50 = 65580, and 65580 - 65536 = 44.
  door.game.score = 65530;
  Put('$', kFloor);
  RunInto(3);
  EXPECT_EQ(door.game.score, 44);
}

}  // namespace
}  // namespace skarrow

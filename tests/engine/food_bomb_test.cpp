/*
 * Checks the life of food and of the bomb: when and where an item appears, how long it stays, what
 * a dropped trail looks like, and what the blast at its end does to the planes and the screens.
 * Food tests feed AgeAndPlaceFood a queue of chosen random numbers, or a seed where only
 * frequencies matter. Bomb tests go from LayAndShift through DropBomb to repeated BurnFuse calls,
 * or use FuseAtEnd to stand one call before the blast. Where output is compared, Settle comes just
 * before the step, so that only that step's bytes are seen.
 */
#include "engine/food_bomb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "engine/monsters.h"
#include "engine/player.h"
#include "engine/room_picture.h"
#include "engine/tick.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

class FoodBombTest : public ::testing::Test {
 protected:
  // Declared before the door, which is built from it; members are initialised in this order.
  FakePlatform fake;
  Door door{fake};

  FoodBombTest() {
    SetUpLocalCaller(door);
    OpenFloorEverywhere(door);
  }

  // AgeAndPlaceFood takes the numbers in a fixed order: the decision, then column and row for each
  // cell tried, then a lifetime if there is a range to choose from.
  void Queue(std::initializer_list<int> numbers) { fake.randomNumbers.assign(numbers); }
  void Settle() { SettleScreen(door, fake.local, fake.remote); }
  void Food(uint8_t frequency, uint8_t minLife, uint8_t maxLife) { door.items.food = {frequency, minLife, maxLife}; }
  int ShownFood() const { return static_cast<int>(std::count(door.planes.display.begin(), door.planes.display.end(), '^')); }
  // A slot is taken while its ticksLeft is above 0, so an item with lifetime 0 is on the screen
  // but not counted here.
  int TakenSlots() const {
    return static_cast<int>(std::count_if(door.foodBomb.food.begin(), door.foodBomb.food.end(),
                                          [](const FoodItem& f) { return f.ticksLeft > 0; }));
  }

  // The 'pede on a row, tail at column x, head at x + length - 1; then the
  // shift of a tick, as it stands when the keys are taken.
  void LayAndShift(int length, int x, int y) {
    // Segments are stored up to the head at index 50, so length 20 starts at index 31. After the
    // shift each index holds the cell of its successor and the two last ones share the head's
    // cell; index 31 then holds column x + 1, because the old tail cell has been left.
    PlacePede(door, Line(x, y, 1, 0, length));
    door.player.direction = DirectionCode::East;
    PlayerPede& p = door.player;
    for (int i = p.tail; i <= kPlayerHead; ++i) p.segments[i - 1] = p.segments[i];
  }
  // A trail whose far end is at (x, y), `length` cells long, with the fuse on
  // its last cell.
  void FuseAtEnd(int length, int x, int y) {
    // Whatever its length, a trail ends at index 48 and starts at 49 - length. With the fuse on 48
    // a single BurnFuse moves it to 49, which is burnt out, and sets off the blast; the length
    // only decides the radius.
    door.foodBomb.trailLength = static_cast<uint8_t>(length);
    door.foodBomb.trail[48] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), ' '};
    door.foodBomb.fuse = 48;
  }
  // The blast pauses for 35 and a drop with locked baud for 2000, so a 35 in the list tells that a
  // bomb went off.
  bool Blasted() const { return std::find(fake.sleeps.begin(), fake.sleeps.end(), 35) != fake.sleeps.end(); }
  char ShownAt(int x, int y) const { return static_cast<char>(DisplayAt(door, x, y)); }
};

// The flash expected when no cell is skipped: one cursor move per row, counted from 1, followed by
// an unbroken run of "X".
std::string FlashRows(int left, int top, int right, int bottom) {
  std::string flash;
  for (int row = top; row <= bottom; ++row) {
    flash += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(left + 1) + "f";
    flash += std::string(static_cast<std::size_t>(right - left + 1), 'X');
  }
  return flash;
}

TEST_F(FoodBombTest, FrequencyDecidesWhenAnItemIsPlaced) {
  struct Case {
    uint8_t frequency;
    std::initializer_list<int> randoms;
    bool placed;
    std::size_t randomsLeft;
  };
  // An item comes when the first number modulo the frequency is 1: 3 % 2 and 256 % 255 place one,
  // 255 % 255 does not. A refusal leaves the two cell numbers in the queue, which randomsLeft
  // shows.
  const Case cases[] = {
      {0, {1, 5, 5}, false, 3},  // no number is drawn at all
      {1, {1, 5, 5}, false, 2},  // anything modulo 1 is 0, never 1
      {2, {1, 5, 5}, true, 0},   {2, {2, 5, 5}, false, 2}, {2, {3, 5, 5}, true, 0},
      {255, {1, 5, 5}, true, 0}, {255, {256, 5, 5}, true, 0}, {255, {255, 5, 5}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frequency " << static_cast<int>(c.frequency) << " first "
                                    << *c.randoms.begin());
    OpenFloorEverywhere(door);
    EmptyFoodAndTrail(door);
    // Equal limits, so no lifetime number is drawn and the queue needs only three entries.
    Food(c.frequency, 4, 4);
    Queue(c.randoms);
    AgeAndPlaceFood(door);
    EXPECT_EQ(fake.randomNumbers.size(), c.randomsLeft);
    EXPECT_EQ(ShownAt(6, 8), c.placed ? '^' : ' ');  // 5 % 78 + 1, 5 % 20 + 3
    if (c.placed) {
      EXPECT_EQ(door.foodBomb.food[0].x, 6);
      EXPECT_EQ(door.foodBomb.food[0].y, 8);
      EXPECT_EQ(door.foodBomb.food[0].ticksLeft, 4);
    }
  }
}

TEST_F(FoodBombTest, FrequencyTwoPlacesInAboutEverySecondTickUntilTheSlotsAreFull) {
  Food(2, 1, 1);  // each item lives one tick, so a placing is easy to see
  door.random.Seed(4242);
  int placings = 0;
  for (int tick = 0; tick < 2000; ++tick) {
    AgeAndPlaceFood(door);
    // Ageing comes before placing, so an item left over from the last tick is already gone here
    // and its slot is free again. A 1 in slot 0 therefore means this very call placed it.
    if (door.foodBomb.food[0].ticksLeft == 1) ++placings;
    ASSERT_LE(ShownFood(), 1);
  }
  // A decision is 1 for half of all numbers, so about 1000 of the 2000 ticks should place an item;
  // the bounds leave room for chance.
  EXPECT_GT(placings, 850);
  EXPECT_LT(placings, 1150);

  EmptyFoodAndTrail(door);
  OpenFloorEverywhere(door);
  // At 200 ticks nothing expires during the 100 ticks below, so the slots can only fill up.
  Food(2, 200, 200);
  for (int tick = 0; tick < 100; ++tick) AgeAndPlaceFood(door);
  EXPECT_EQ(TakenSlots(), 10);
  EXPECT_EQ(ShownFood(), 10) << "no eleventh item";
}

TEST_F(FoodBombTest, LifetimeRunsFromMinimumToOneBelowMaximum) {
  struct Case {
    uint8_t minLife;
    uint8_t maxLife;
    std::initializer_list<int> randoms;  // after the decision and the cell
    int life;
  };
  // With maxLife above minLife the life is minLife + number % (maxLife - minLife): for 3 and 6 the
  // number 5 gives 3 + 5 % 3 = 5, and 6 is never reached. Otherwise it is minLife, and no number
  // is drawn.
  const Case cases[] = {
      {3, 3, {}, 3},      {3, 1, {}, 3},      {3, 6, {0}, 3},     {3, 6, {1}, 4},         {3, 6, {2}, 5},
      {3, 6, {5}, 5},     {0, 0, {}, 0},      {255, 255, {}, 255}, {0, 255, {254}, 254}, {254, 255, {9}, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.minLife) << ".." << static_cast<int>(c.maxLife));
    EmptyFoodAndTrail(door);
    OpenFloorEverywhere(door);
    Food(2, c.minLife, c.maxLife);
    // The decision to place, then column 0 % 78 + 1 = 1 and row 0 % 20 + 3 = 3.
    std::vector<int> numbers{1, 0, 0};
    numbers.insert(numbers.end(), c.randoms.begin(), c.randoms.end());
    fake.randomNumbers.assign(numbers.begin(), numbers.end());
    AgeAndPlaceFood(door);
    // An empty queue also proves that a lifetime number was drawn exactly where one was listed.
    EXPECT_TRUE(fake.randomNumbers.empty());
    EXPECT_EQ(door.foodBomb.food[0].ticksLeft, c.life);
    EXPECT_EQ(ShownAt(1, 3), '^');
  }
}

TEST_F(FoodBombTest, AnItemIsShownForExactlyItsLifetime) {
  Food(2, 3, 3);
  // The first three numbers place the item; each 0 after them is the decision of a later tick and
  // keeps a second item from appearing.
  Queue({1, 9, 9, 0, 0, 0});
  AgeAndPlaceFood(door);  // placed at (10, 12)
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(ShownAt(10, 12), '^');
    AgeAndPlaceFood(door);
  }
  EXPECT_EQ(ShownAt(10, 12), ' ');
  EXPECT_EQ(door.foodBomb.food[0].x, 0);
  EXPECT_EQ(door.foodBomb.food[0].y, 0);
}

TEST_F(FoodBombTest, LifetimeZeroIsNeverAgedAndItsSlotIsTakenAgain) {
  Food(2, 0, 0);
  // Two placings: 9, 9 gives (10, 12) and 19, 9 gives (20, 12).
  Queue({1, 9, 9, 1, 19, 9});
  AgeAndPlaceFood(door);
  AgeAndPlaceFood(door);
  EXPECT_EQ(ShownAt(10, 12), '^') << "the first item stays on the screen";
  EXPECT_EQ(ShownAt(20, 12), '^');
  EXPECT_EQ(door.foodBomb.food[0].x, 20) << "the second took the same slot";
  // The first item's position was overwritten with its slot, so nothing is found there any more,
  // although its sign is still shown. The second is found by its cell even with 0 ticks left.
  EXPECT_EQ(TakeFoodAt(door, 10, 12), std::nullopt);
  EXPECT_EQ(TakeFoodAt(door, 20, 12), std::optional<int16_t>{0});
}

TEST_F(FoodBombTest, PlacesOnlyOnFreeCellsOfColumns1To78AndRows3To22) {
  struct Case {
    int rx;
    int ry;
    int x;
    int y;
  };
  // Column is rx % 78 + 1 and row ry % 20 + 3. So 78 and 20 wrap round to (1, 3), and 32767 leaves
  // 7 both times, giving (8, 10).
  const Case cases[] = {{0, 0, 1, 3}, {77, 19, 78, 22}, {78, 20, 1, 3}, {32767, 32767, 8, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rx << "," << c.ry);
    EmptyFoodAndTrail(door);
    OpenFloorEverywhere(door);
    Food(2, 5, 5);
    Queue({1, c.rx, c.ry});
    AgeAndPlaceFood(door);
    EXPECT_EQ(ShownAt(c.x, c.y), '^');
  }

  // A cell is taken only when it is a space in both planes.
  EmptyFoodAndTrail(door);
  OpenFloorEverywhere(door);
  PutDisplay(door, '#', 1, 3);
  PutMap(door, kSolid, 1, 3);
  PutMap(door, kVoid, 2, 3);
  PutMap(door, 'k', 3, 3);
  PutMap(door, kTrailMark, 4, 3);
  PutDisplay(door, '$', 5, 3);
  // One decision, then six cells in row 3. Columns 1 to 5 are refused, each for a different mix of
  // sign and tag, and a refusal draws a new column and row without a new decision. Column 6 is the
  // first free one.
  Queue({1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0});
  AgeAndPlaceFood(door);
  EXPECT_EQ(ShownAt(6, 3), '^');
  EXPECT_EQ(fake.randomNumbers.size(), 0u);

  EmptyFoodAndTrail(door);
  OpenFloorEverywhere(door);
  Food(2, 1, 1);
  door.random.Seed(7);
  for (int tick = 0; tick < 3000; ++tick) {
    AgeAndPlaceFood(door);
    // With a lifetime of one tick slot 0 is free at every placing, so looking at it alone catches
    // every item.
    const FoodItem& f = door.foodBomb.food[0];
    if (f.ticksLeft == 0) continue;
    ASSERT_TRUE(f.x >= 1 && f.x <= 78 && f.y >= 3 && f.y <= 22) << f.x << "," << f.y;
  }
}

TEST_F(FoodBombTest, FullTableOrFullRoomPlacesNothingAndReturns) {
  Food(2, 9, 9);
  // Fifty ticks each, so ageing in the call below frees none of the ten slots.
  for (int i = 0; i < 10; ++i) door.foodBomb.food[i] = {static_cast<int16_t>(10 + i), 5, 50};
  Queue({1, 5, 5});
  AgeAndPlaceFood(door);
  EXPECT_EQ(fake.randomNumbers.size(), 2u) << "no cell is chosen without a free slot";
  EXPECT_EQ(ShownAt(6, 8), ' ');

  // No free cell anywhere: the tick goes on without food.
  EmptyFoodAndTrail(door);
  door.planes.display.fill('#');
  door.planes.map.fill(kSolid);
  // The search for a cell has to give up after a while; one that ran until it found a free cell
  // would never return from here.
  for (int tick = 0; tick < 20; ++tick) AgeAndPlaceFood(door);
  EXPECT_EQ(ShownFood(), 0);
  EXPECT_EQ(TakenSlots(), 0);

  // A single free cell is still found within a few ticks.
  PutDisplay(door, ' ', 40, 12);
  PutMap(door, kFloor, 40, 12);
  door.random.Seed(99);
  for (int tick = 0; tick < 40 && ShownAt(40, 12) != '^'; ++tick) AgeAndPlaceFood(door);
  EXPECT_EQ(ShownAt(40, 12), '^');
}

TEST_F(FoodBombTest, TakeFoodAtFreesTheFirstMatchingSlot) {
  // Two slots with the same cell: the lower index is taken first, and the other one answers the
  // next call.
  door.foodBomb.food[2] = {7, 8, 13};
  door.foodBomb.food[5] = {7, 8, 4};
  EXPECT_EQ(TakeFoodAt(door, 7, 8), std::optional<int16_t>{13});
  EXPECT_EQ(door.foodBomb.food[2].ticksLeft, 0);
  EXPECT_EQ(door.foodBomb.food[2].x, 0);
  EXPECT_EQ(TakeFoodAt(door, 7, 8), std::optional<int16_t>{4});
  EXPECT_EQ(TakeFoodAt(door, 7, 8), std::nullopt);
  // A freed slot has its position set to (0, 0), so a search by position alone would match it.
  EXPECT_EQ(TakeFoodAt(door, 0, 0), std::nullopt) << "free slots are no food";
}

TEST_F(FoodBombTest, ShortPedeDropsNothing) {
  // One short of the 20 a drop needs. The fuse then stays at 50, the value for no bomb, as against
  // 49 for one that has burnt out.
  LayAndShift(19, 10, 10);
  const auto before = door.planes;
  DropBomb(door);
  EXPECT_EQ(door.player.Length(), 19);
  EXPECT_EQ(door.foodBomb.fuse, 50);
  EXPECT_EQ(door.foodBomb.trailLength, 0);
  EXPECT_EQ(door.planes.display, before.display);
}

TEST_F(FoodBombTest, DropAtLengthTwentyLeavesATrailOfEighteen) {
  LayAndShift(20, 10, 10);  // tail at column 10, head at 29
  Settle();
  DropBomb(door);
  // Only neck and head remain, at 49 and 50. The other 18 segments become the trail, whose fuse
  // starts at 49 - 18 = 31.
  EXPECT_EQ(door.player.tail, 49);
  EXPECT_EQ(door.foodBomb.trailLength, 18);
  EXPECT_EQ(door.foodBomb.fuse, 31);
  EXPECT_EQ(Shown(door, 9, 30, 10), "  .................!@ ");
  for (int x = 11; x <= 28; ++x) {
    EXPECT_EQ(MapAt(door, x, 10), kTrailMark) << x;
    // The trail keeps the indices the segments had: column 11 is at 31 and column 28 at 48. Each
    // entry also saves the cell's map tag, so that it can be put back when the fuse has passed.
    EXPECT_EQ(door.foodBomb.trail[x + 20].x, x);
    EXPECT_EQ(door.foodBomb.trail[x + 20].savedMap, kFloor);
    EXPECT_EQ(door.player.segments[x + 20], (CellPos{})) << "the dropped segments are gone";
  }
  EXPECT_EQ(MapAt(door, 10, 10), kFloor);
  EXPECT_NE(ShownRow(door, 0).find("Length:2  "), std::string::npos);
  EXPECT_TRUE(fake.local.empty()) << "nothing is sent without locked baud";
  EXPECT_TRUE(fake.sleeps.empty());

  // The longest 'pede: columns 5 to 54, with the trail on 6 to 53 and its "!" right behind the
  // head.
  LayAndShift(50, 5, 14);
  door.link.lockedBaud = true;
  DropBomb(door);
  EXPECT_EQ(door.foodBomb.trailLength, 48);
  EXPECT_EQ(door.foodBomb.fuse, 1);
  EXPECT_EQ(ShownAt(53, 14), '!');
  EXPECT_EQ(fake.sleeps, (std::vector<int>{2000}));
  EXPECT_NE(fake.local.find('!'), std::string::npos) << "locked baud redraws at once";
}

TEST_F(FoodBombTest, BlastCoversItsRadiusClampedToTheRoom) {
  struct Case {
    int trail;
    int cx;
    int cy;
    int left;
    int right;
    int top;
    int bottom;
  };
  // The blast reaches one row up and down for trails up to 29, two at 30 and 44, three at 45 and
  // 48; its width also grows at 25. The rectangle is then cut to columns 1 to 77 and rows 2 to 22:
  // a trail of 48 at (3, 3) would start at column -3 and row 0, but starts at 1 and 2.
  const Case cases[] = {
      {18, 40, 12, 39, 41, 11, 13}, {24, 40, 12, 39, 41, 11, 13}, {25, 40, 12, 38, 42, 11, 13},
      {29, 40, 12, 38, 42, 11, 13}, {30, 40, 12, 37, 43, 10, 14}, {44, 40, 12, 35, 45, 10, 14},
      {45, 40, 12, 34, 46, 9, 15},  {48, 40, 12, 34, 46, 9, 15},  {48, 3, 3, 1, 9, 2, 6},
      {48, 76, 21, 70, 77, 18, 22}, {18, 1, 2, 1, 2, 2, 3},       {48, 79, 24, 73, 77, 21, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "trail " << c.trail << " at " << c.cx << "," << c.cy);
    OpenFloorEverywhere(door);
    fake.sleeps.clear();
    FuseAtEnd(c.trail, c.cx, c.cy);
    Settle();
    BurnFuse(door);
    const std::string flash = FlashRows(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(fake.local.substr(0, flash.size()), flash);
    EXPECT_NE(fake.local.substr(flash.size(), 1), "X");
    // Then the rectangle, and nothing else, is sent again from the planes.
    std::string resent;
    for (int row = c.top; row <= c.bottom; ++row) {
      resent += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(c.left + 1) + "f";
      resent += std::string(static_cast<std::size_t>(c.right - c.left + 1), ' ');
    }
    // Comparing the whole output, not just its start, proves that nothing outside the rectangle is
    // sent.
    EXPECT_EQ(fake.local, flash + resent);
    EXPECT_EQ(fake.sleeps, (std::vector<int>{35}));
    EXPECT_EQ(door.foodBomb.fuse, 49);
    EXPECT_EQ(std::count(door.planes.display.begin(), door.planes.display.end(), '#'), 0)
        << "open floor needs no new wall";
  }
}

TEST_F(FoodBombTest, CallerSeesTheSameFlashAsTheSysop) {
  // With a port set the caller's side gets output too, so both streams can be compared.
  door.caller.comPort = 1;
  DrawRoom(door, {"#$ ##"}, 12, 38);  // the "$" sends no "X"
  FuseAtEnd(18, 40, 12);
  Settle();
  BurnFuse(door);
  // Row 12 of the planes holds "$" at column 39, a blank at 40 and a wall at 41. The cursor is set
  // for column 39 and only two "X" follow, so they show one column further left than the cells
  // they stand for.
  const std::string flash = "\x1b[12;40fXXX\x1b[13;40fXX\x1b[14;40fXXX";
  EXPECT_EQ(fake.local.substr(0, flash.size()), flash);
  EXPECT_EQ(fake.remote.substr(0, flash.size()), flash);
  EXPECT_EQ(fake.remote, fake.local);
}

TEST_F(FoodBombTest, BlastOpensTheOuterWallAndBuildsANewOneWhereTheVoidBegins) {
  DrawRoom(door,
           {
               "...........",
               "###########",
               "#         #",
               "#   $.    #",
               "#         #",
           },
           8);
  PutDisplay(door, '!', 5, 10);
  PutMap(door, kTrailMark, 5, 10);
  // The blast covers columns 4 to 6 of rows 9 to 11: the outer wall above, the row of the "!" and
  // the row with the treasure and a void cell.
  FuseAtEnd(18, 5, 10);
  Settle();
  BurnFuse(door);
  // The "$" sends nothing, so the next "X" of its row lands left of its cell.
  const std::string flash = "\x1b[10;5fXXX\x1b[11;5fXXX\x1b[12;5fXX";
  // The extra byte must be the escape that starts the redraw; one more "X" would mean a row
  // flashed too far.
  EXPECT_EQ(fake.local.substr(0, flash.size() + 1), flash + "\x1b");
  EXPECT_EQ(Shown(door, 0, 10, 8), "   #####   ");
  EXPECT_EQ(Shown(door, 0, 10, 9), "####   ####");
  EXPECT_EQ(Shown(door, 0, 10, 10), "#         #");
  EXPECT_EQ(Shown(door, 0, 10, 11), "#   $#    #") << "treasure stays; the void cell is closed";
  // Opening the wall at columns 4 to 6 bares the void above it. Void within one cell of the blast
  // turns solid, which closes columns 3 to 7 of row 8, while column 2 is too far away and stays
  // void.
  for (int x = 3; x <= 7; ++x) EXPECT_EQ(MapAt(door, x, 8), kSolid) << x;
  EXPECT_EQ(MapAt(door, 2, 8), kVoid);
  for (int x = 4; x <= 6; ++x) EXPECT_EQ(MapAt(door, x, 9), kFloor) << x;
  EXPECT_EQ(MapAt(door, 5, 10), kFloor) << "the trail's end has its floor back";
}

// The rebuild looks at the rectangle grown by one cell on every side, and
// not further.
TEST_F(FoodBombTest, RebuildReachesOneCellAroundTheBlast) {
  // r 1 at (40, 12): the blast covers columns 39-41 of rows 11-13.
  const CellPos inside[] = {{38, 10}, {42, 10}, {38, 14}, {42, 14}, {40, 10}, {40, 14}, {38, 12}, {42, 12}};
  const CellPos outside[] = {{37, 12}, {43, 12}, {40, 9}, {40, 15}, {37, 9}, {43, 15}};
  for (const CellPos& cell : inside) PutMap(door, kVoid, cell.x, cell.y);
  for (const CellPos& cell : outside) PutMap(door, kVoid, cell.x, cell.y);
  FuseAtEnd(18, 40, 12);
  BurnFuse(door);
  for (const CellPos& cell : inside) {
    SCOPED_TRACE(testing::Message() << cell.x << "," << cell.y);
    EXPECT_EQ(ShownAt(cell.x, cell.y), '#');
    EXPECT_EQ(MapAt(door, cell.x, cell.y), kSolid);
  }
  for (const CellPos& cell : outside) {
    SCOPED_TRACE(testing::Message() << cell.x << "," << cell.y);
    EXPECT_EQ(ShownAt(cell.x, cell.y), ' ');
    EXPECT_EQ(MapAt(door, cell.x, cell.y), kVoid);
  }
}

TEST_F(FoodBombTest, BlastComesInTheTickThatBurnsTheTrailsLastCell) {
  for (int length : {20, 27}) {
    SCOPED_TRACE(length);
    // A platform and door of its own for each length, so that no sleeps, keys or trail carry over
    // from the run before.
    FakePlatform f;
    Door d{f};
    StartClock(d);
    OpenFloorEverywhere(d);
    d.game.speed = 0;
    PlacePede(d, Line(5, 12, 1, 0, length));
    d.player.direction = DirectionCode::East;
    f.FeedKeys(" ");
    // The tick that takes the key drops the bomb and burns the first cell as well. A trail of 18
    // is therefore used up in tick 18, not 19.
    const int trail = length - 2;
    for (int tick = 1; tick <= trail; ++tick) {
      SCOPED_TRACE(tick);
      ASSERT_EQ(RunTick(d), TickResult::Continue);
      ASSERT_EQ(d.game.roomEnd, RoomEnd::Playing);
      const bool blasted = std::find(f.sleeps.begin(), f.sleeps.end(), 35) != f.sleeps.end();
      ASSERT_EQ(blasted, tick == trail);
      if (tick == 1) {
        // The "!" lies right behind the new neck; the fuse burns at the far end.
        const int head = 5 + length;
        EXPECT_EQ(DisplayAt(d, head - 2, 12), '!');
        EXPECT_EQ(DisplayAt(d, head - 1, 12), 'o');
        EXPECT_EQ(DisplayAt(d, head, 12), '@');
        EXPECT_EQ(DisplayAt(d, 6, 12), ' ');
        EXPECT_EQ(DisplayAt(d, 7, 12), '*');
      }
    }
    EXPECT_EQ(d.foodBomb.fuse, 49);
  }
}

TEST_F(FoodBombTest, SecondBombTakesOverTheTrailAndTheFirstsRestStays) {
  LayAndShift(30, 10, 12);  // trail of 28 on columns 11-38
  DropBomb(door);
  // The fuse starts on column 11; five burns clear columns 11 to 15 and leave the "*" on 16.
  for (int i = 0; i < 5; ++i) BurnFuse(door);
  EXPECT_EQ(Shown(door, 10, 17, 12), "      *.");

  LayAndShift(20, 10, 16);
  DropBomb(door);
  EXPECT_EQ(door.foodBomb.fuse, 31);
  EXPECT_EQ(door.foodBomb.trailLength, 18);
  const std::string firstRest = Shown(door, 16, 38, 12);
  EXPECT_EQ(firstRest, "*.....................!");
  fake.sleeps.clear();
  // There is one trail record, and the second drop has overwritten the first. Nothing holds the
  // saved tags of the old cells any longer, so these burns clear row 16 only and the marks in row
  // 12 remain.
  for (int i = 0; i < 18; ++i) BurnFuse(door);
  EXPECT_EQ(fake.sleeps, (std::vector<int>{35}));
  EXPECT_EQ(ShownAt(28, 16), ' ') << "the second bomb went off at its own end";
  EXPECT_EQ(Shown(door, 16, 38, 12), firstRest) << "for the rest of the room";
  for (int x = 16; x <= 38; ++x) EXPECT_EQ(MapAt(door, x, 12), kTrailMark) << x;
}

TEST_F(FoodBombTest, BlastOverPedesBlanksThemButHurtsNobody) {
  PlacePede(door, Line(39, 12, 1, 0, 3));  // tail (39, 12), head (41, 12)
  auto& slot = door.items.monsters[0];
  slot = std::make_unique<MonsterPede>();
  slot->first = 9;
  slot->body[9] = {39, 14, ' '};
  slot->body[10] = {40, 14, ' '};
  PutDisplay(door, 'q', 39, 14);
  PutDisplay(door, 'Q', 40, 14);
  PutMap(door, 'u', 39, 14);
  PutMap(door, 'u', 40, 14);
  // Copies taken before the blast, which must change the planes but neither body.
  const PlayerPede player = door.player;
  const auto monsterBody = slot->body;
  FuseAtEnd(18, 40, 13);
  Settle();

  BurnFuse(door);
  const std::string flash = "\x1b[13;40fXXX\x1b[14;40fXXX\x1b[15;40fXXX";
  EXPECT_EQ(fake.local.substr(0, flash.size() + 1), flash + "\x1b");
  EXPECT_EQ(Shown(door, 39, 41, 12), "   ");
  EXPECT_EQ(Shown(door, 39, 41, 14), "   ");
  EXPECT_EQ(MapAt(door, 39, 14), kFloor);
  EXPECT_EQ(door.player.tail, player.tail);
  EXPECT_EQ(door.player.segments, player.segments);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->first, 9);
  EXPECT_EQ(slot->body[10].x, monsterBody[10].x);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_EQ(door.game.score, 0);
  // Draws neck and head only, so the tail cell at column 39 stays blank.
  DrawPlayerHead(door);
  EXPECT_EQ(Shown(door, 39, 41, 12), " o@") << "drawn again in the next tick";
}

TEST_F(FoodBombTest, TrailStillFoldedIntoTheHeadBurnsOutWithoutABlast) {
  // Right after entering a room the body is folded: every dropped segment is (0, 0).
  // At length 50 a blast at (0, 0) would still reach into the top left corner.
  door.player.tail = 1;
  door.player.segments[49] = {30, 12};
  door.player.segments[50] = {31, 12};
  const auto before = door.planes;
  DropBomb(door);
  EXPECT_EQ(door.foodBomb.trailLength, 48);
  // The fuse still runs its full 48 steps over the folded cells, but none of them may be written
  // to the planes or blown up.
  for (int i = 0; i < 48; ++i) BurnFuse(door);
  EXPECT_EQ(door.foodBomb.fuse, 49);
  EXPECT_FALSE(Blasted());
  EXPECT_EQ(door.planes.map, before.map);
  // Row 0 is left out because the drop writes the new length there.
  for (int y = 1; y < kRows; ++y) {
    EXPECT_EQ(ShownRow(door, y), std::string(kColumns, ' ')) << y;
  }
}

TEST_F(FoodBombTest, DamagedStateStaysInsideItsTables) {
  // Tail 0 would be a length of 51, with one segment more than the trail is made for, so the drop
  // is refused and the fuse stays at 50.
  door.player.tail = 0;  // longer than any 'pede can be
  DropBomb(door);
  EXPECT_EQ(door.foodBomb.fuse, 50);

  // From 49 upwards there is nothing to burn. The fuse must stay put, since a step further would
  // use it as an index past the end of the trail.
  for (uint8_t fuse : {uint8_t{49}, uint8_t{50}, uint8_t{255}}) {
    door.foodBomb.fuse = fuse;
    BurnFuse(door);
    EXPECT_EQ(door.foodBomb.fuse, fuse);
  }

  // A trail end at the very corner of the planes, as a map with a gap in its
  // border could leave it, has nothing inside the clamps to blow up.
  FuseAtEnd(18, 79, 24);
  Settle();
  BurnFuse(door);
  EXPECT_TRUE(fake.local.empty());
  EXPECT_FALSE(Blasted());
  FuseAtEnd(0, 40, 12);  // no trail at all: the smallest blast
  BurnFuse(door);
  // The radius does not fall below 1: the flash starts at cell (39, 11), sent as 12;40.
  EXPECT_EQ(fake.local.substr(0, 8), "\x1b[12;40f");
}

}  // namespace
}  // namespace skarrow

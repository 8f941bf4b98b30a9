/*
 * Lays small rooms straight into the display and map planes, moves the monsters with StepMonsters
 * and checks where they stand, which tags they leave behind, what is scored and what reaches the
 * screens. The two planes work as a pair: the display holds the sign that is shown, the map the
 * tag that says whose cell it is. A test that needs a certain turn queues the random numbers
 * beforehand; the long walks seed the generator instead. Where output is examined, the screen is
 * mostly settled after drawing and before the step under test.
 */
#include "engine/monsters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "engine/collision.h"
#include "engine/room_picture.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "terminal/screen.h"
#include "world/map_loader.h"

namespace skarrow {
namespace {

// Two separate bits, so a case can set one flag and leave the other clear.
constexpr FlagSet kFlagA = 1u << 1;
constexpr FlagSet kFlagB = 1u << 2;

// Tests name monsters by letter, 'u' to 'z', and the helpers turn that into slots 0 to 5 of
// door.items.monsters. CutMonster and KillMonster take the slot number itself, so 0 there means
// 'u'.
class MonsterTest : public ::testing::Test {
 protected:
  // Must stay declared before door: door is constructed from it, and members are built in the
  // order of their declaration.
  FakePlatform fake;
  Door door{fake};

  MonsterTest() {
    SetUpLocalCaller(door);
  }

  // Dereferences the slot without a check, so the monster must exist; after a step that may kill
  // it, ask Alive first.
  MonsterPede& Monster(char letter) { return *door.items.monsters[static_cast<std::size_t>(letter - 'u')]; }
  bool Alive(char letter) const { return door.items.monsters[static_cast<std::size_t>(letter - 'u')] != nullptr; }
  CellPos Head(char letter) {
    const MonsterSegment& h = Monster(letter).body[kMonsterHead];
    return {h.x, h.y};
  }
  int Length(char letter) { return Monster(letter).Length(); }

  // The monster on the given cells, tail first and head last, drawn and tagged.
  MonsterPede& LayMonster(char letter, const std::vector<CellPos>& tailToHead, DirectionCode direction) {
    // A record that is already there is reused. Body, direction and tail index are set anew, but
    // settings such as wander or bites keep the values they had.
    auto& slot = door.items.monsters[static_cast<std::size_t>(letter - 'u')];
    if (!slot) slot = std::make_unique<MonsterPede>();
    slot->body = {};
    slot->direction = direction;
    // The head keeps the fixed index kMonsterHead, which is 10, so the tail index alone holds the
    // length. Three cells give first = 11 - 3 = 8 and fill entries 8 to 10. The list must hold 1
    // to 10 cells.
    slot->first = static_cast<uint8_t>(kMonsterHead + 1 - static_cast<int>(tailToHead.size()));
    for (std::size_t i = 0; i < tailToHead.size(); ++i) {
      MonsterSegment& s = slot->body[slot->first + i];
      s.x = tailToHead[i].x;
      s.y = tailToHead[i].y;
      // Read before the letter is written over the cell. In the other order the segment would
      // remember the monster's own letter and put that back when it leaves, instead of the floor.
      s.under = MapAt(door, s.x, s.y);
      PutMap(door, static_cast<uint8_t>(letter), s.x, s.y);
      PutDisplay(door, i + 1 == tailToHead.size() ? 'Q' : 'q', s.x, s.y);
    }
    return *slot;
  }

  // Replaces whatever is left in the queue, so its size after a step tells how many of these
  // numbers were taken.
  void Queue(std::initializer_list<int> numbers) { fake.randomNumbers.assign(numbers); }
  void Settle() { SettleScreen(door, fake.local, fake.remote); }
  // Moves the monsters without running a whole tick, so the player's 'pede does not move on by
  // itself.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) StepMonsters(door);
  }
  char ShownAt(int x, int y) const { return static_cast<char>(DisplayAt(door, x, y)); }
  char TagAt(int x, int y) const { return static_cast<char>(MapAt(door, x, y)); }
};

// The monster starts at (1, 2) with only its head drawn and unrolls its second segment by moving.
// Four steps bring it to (5, 2), where the wall at (6, 2) stops it and the queued number is used
// for the turn.
TEST_F(MonsterTest, WanderZeroGoesStraightUntilBlockedThenTurnsAtRandom) {
  DrawRoom(door, {
                     "########",
                     "#u    ##",
                     "##### ##",
                     "##### ##",
                     "########",
                 });
  Monster('u').direction = DirectionCode::East;
  Queue({0});  // (0 % 4 + 1) * 2 = 2: down

  Steps(4);
  EXPECT_EQ(Head('u'), (CellPos{5, 2}));
  EXPECT_EQ(fake.randomNumbers.size(), 1u) << "a free cell ahead costs no random number";
  EXPECT_EQ(Shown(door, 0, 7, 2), "#   qQ##");

  Steps(1);
  EXPECT_EQ(Head('u'), (CellPos{5, 3}));
  EXPECT_EQ(Monster('u').direction, DirectionCode::South);
  EXPECT_TRUE(fake.randomNumbers.empty());
  EXPECT_EQ(Shown(door, 0, 7, 2), "#    q##");
  EXPECT_EQ(Shown(door, 0, 7, 3), "#####Q##");
  EXPECT_EQ(TagAt(4, 2), ' ') << "the tail's old cell gets its floor back";
  EXPECT_EQ(TagAt(5, 2), 'u');
  EXPECT_EQ(TagAt(5, 3), 'u');
  EXPECT_EQ(Monster('u').body[kMonsterHead].under, ' ');
}

// With a wander above 0, each free cell ahead costs a number: number % wander == 0 refuses the
// cell and turns, anything else takes it. Food is outside this rule, which is why wander 1 refuses
// every floor cell but still eats.
TEST_F(MonsterTest, WanderDecidesOnFreeCellsOnly) {
  struct Case {
    const char* name;
    uint8_t wander;
    char ahead;  // the cell right of the monster
    std::initializer_list<int> randoms;
    bool dies;
    CellPos head;  // after the step, when alive
  };
  // In the first case the monster has open floor on all sides and refuses each cell until its
  // turns run out, so it dies in the open. The queue stays empty there because the result is the
  // same for any number.
  const Case cases[] = {
      // random % 1 is always 0: a free cell is never taken.
      {"wander 1, floor: dies at its first move", 1, ' ', {}, true, {}},
      {"wander 1, food: eats it", 1, '^', {}, false, {11, 10}},
      // 3 % 3 == 0 turns (random 1: left), then 1 % 3 != 0 takes the cell.
      {"wander 3: a zero turns, a non-zero goes on", 3, ' ', {3, 1, 1}, false, {9, 10}},
      {"wander 3: a non-zero goes straight on", 3, ' ', {2}, false, {11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFloorEverywhere(door);
    // Drops the record, so that a dead monster or an earlier wander does not carry over into the
    // next case.
    door.items.monsters = {};
    DrawRoom(door, {std::string("u") + c.ahead}, 10, 10);
    Monster('u').direction = DirectionCode::East;
    Monster('u').wander = c.wander;
    Queue(c.randoms);
    Steps(1);
    ASSERT_EQ(Alive('u'), !c.dies);
    if (!c.dies) {
      EXPECT_EQ(Head('u'), c.head);
    }
    EXPECT_TRUE(fake.randomNumbers.empty());
  }
}

// A random turn gives (n % 4 + 1) * 2, which is 2, 4, 6 or 8 and so a straight way. A diagonal can
// therefore only come from the starting direction, and is lost for good at the first turn.
TEST_F(MonsterTest, DiagonalStartThenOnlyOrthogonalMoves) {
  std::vector<std::string> box(10, "#        #");
  box.front() = box.back() = "##########";
  DrawRoom(door, box);  // rows 1-10, floor in columns 1-8 of rows 2-9
  PutMap(door, 'u', 2, 8);
  PutDisplay(door, 'Q', 2, 8);
  door.items.monsters[0] = std::make_unique<MonsterPede>();
  // The map already holds the letter at this cell, so the floor tag under the head is given by
  // hand. It is what the cell gets back once the monster has left.
  Monster('u').body[kMonsterHead] = {2, 8, ' '};
  Monster('u').direction = DirectionCode::NorthEast;  // DIR=NE

  Steps(6);
  EXPECT_EQ(Head('u'), (CellPos{8, 2})) << "six steps up and right";
  Queue({1});  // (1 % 4 + 1) * 2 = 4: left
  Steps(1);
  EXPECT_EQ(Head('u'), (CellPos{7, 2}));
  EXPECT_EQ(Monster('u').direction, DirectionCode::West);

  door.random.Seed(12345);
  for (int i = 0; i < 300; ++i) {
    const CellPos before = Head('u');
    Steps(1);
    ASSERT_TRUE(Alive('u'));
    const CellPos after = Head('u');
    // A straight step changes one coordinate by one, for a sum of 1; a diagonal step would give 2
    // and standing still 0.
    ASSERT_EQ(std::abs(after.x - before.x) + std::abs(after.y - before.y), 1) << "step " << i;
    ASSERT_TRUE(after.x >= 1 && after.x <= 8 && after.y >= 2 && after.y <= 9);
  }
}

// A monster moves only when the room score has reached its threshold, equality being enough, and
// the flags it asks for are set; other flags that are set do not matter. One that is held keeps
// its cell and does not die of waiting.
TEST_F(MonsterTest, ThresholdAndConditionHoldAMonsterStill) {
  struct Case {
    const char* name;
    uint16_t threshold;
    FlagSet mustSet;
    uint16_t roomScore;
    FlagSet flags;
    bool moves;
  };
  const Case cases[] = {
      {"SCORE=100, room score 99", 100, 0, 99, 0, false},
      {"SCORE=100, room score 100", 100, 0, 100, 0, true},
      {"SCORE=65535 is unsigned: 65534 is below it", 65535, 0, 65534, 0, false},
      {"CHKFLAGS1=A, A clear", 0, kFlagA, 0, kFlagB, false},
      {"CHKFLAGS1=A, A set", 0, kFlagA, 0, kFlagA | kFlagB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFloorEverywhere(door);
    DrawRoom(door, {"u"}, 10, 10);
    Monster('u').direction = DirectionCode::East;
    Monster('u').threshold = c.threshold;
    Monster('u').check.mustSet = c.mustSet;
    door.game.CurrentRoomScore() = c.roomScore;
    door.gameFlags = c.flags;
    // This number has to be left over in every case: neither waiting nor going straight over free
    // floor with wander 0 takes one.
    Queue({7});
    Steps(3);
    EXPECT_EQ(Head('u'), c.moves ? (CellPos{13, 10}) : (CellPos{10, 10}));
    EXPECT_EQ(ShownAt(10, 10), c.moves ? ' ' : 'Q');
    EXPECT_EQ(TagAt(10, 10), c.moves ? ' ' : 'u');
    EXPECT_EQ(fake.randomNumbers.size(), 1u) << "a monster that waits draws nothing";
  }
}

TEST_F(MonsterTest, EatingFoodGrowsByOneAndStopsAtTen) {
  DrawRoom(door, {"#u ^   #"});
  // The sign in the display and this record describe the same food. Slot 3 with the other slots
  // unused shows that the record is found by its cell; it must be freed with the meal, which
  // ticksLeft 0 stands for.
  door.foodBomb.food[3] = {3, 1, 7};
  Monster('u').direction = DirectionCode::East;
  Steps(1);
  Steps(1);  // onto the food
  EXPECT_EQ(Length('u'), 3);
  EXPECT_EQ(Shown(door, 0, 7, 1), "#qqQ   #") << "the tail stays in the tick it eats";
  EXPECT_EQ(door.foodBomb.food[3].ticksLeft, 0) << "the item's slot is freed";
  EXPECT_EQ(door.foodBomb.food[3].x, 0);
  EXPECT_EQ(door.game.score, 0) << "a monster's meal gives the player nothing";
  Steps(1);
  EXPECT_EQ(Shown(door, 0, 7, 1), "# qqQ  #");

  OpenFloorEverywhere(door);
  // Ten segments on columns 1 to 10 are the most a body can hold. The meal at column 11 is still
  // eaten, but the tail moves on as in a plain step, leaving columns 2 to 11 covered.
  LayMonster('u', Line(1, 5, 1, 0, 10), DirectionCode::East);
  PutDisplay(door, '^', 11, 5);
  door.foodBomb.food[0] = {11, 5, 3};
  Steps(1);
  EXPECT_EQ(Length('u'), 10);
  EXPECT_EQ(Shown(door, 0, 12, 5), "  qqqqqqqqqQ ");
  EXPECT_EQ(door.foodBomb.food[0].ticksLeft, 0);
}

// Walls stand on all four sides, so no random number can change the outcome and none is queued.
// The reward goes to the total, 100 + 25, and to the room's own score, 10 + 25; room 3 is kept at
// index 2.
TEST_F(MonsterTest, StuckMonsterDiesWithItsRewardAndFlagChange) {
  DrawRoom(door, {"###", "#v#", "###"}, 9, 39);
  MonsterPede& v = Monster('v');
  v.reward = 25;
  v.change.set = kFlagB;
  door.game.score = 100;
  door.game.room = 3;
  door.game.CurrentRoomScore() = 10;
  Settle();

  Steps(1);
  EXPECT_FALSE(Alive('v'));
  EXPECT_EQ(door.game.score, 125);
  EXPECT_EQ(door.game.roomScore[2], 35);
  EXPECT_EQ(door.gameFlags, kFlagB);
  EXPECT_EQ(ShownAt(40, 10), ' ');
  EXPECT_EQ(TagAt(40, 10), ' ') << "the floor under the head comes back";
  // The box stands at column 40 - 11, row 10 - 1, its message on row 10.
  EXPECT_NE(fake.local.find("\x1b[11;30f|*SCRRREEECH* *CRUNCH*|"), std::string::npos);
  EXPECT_EQ(fake.sleeps, (std::vector<int>{2000}));
}

TEST_F(MonsterTest, AMonsterWithoutACellInTheLayoutNeverComesAlive) {
  // The flag name has to be known before the map is loaded, since the header refers to it; only
  // then does the unchanged flag set at the end say something about the monster.
  door.flagNames.names[0] = "A";
  door.flagNames.count = 1;
  fake.AddFile("MAP1.TXT",
               "@MPEDE CHAR=w SCORE2=25 SETFLAGS1=A\n"
               "#####\n"
               "#   #\n"
               "#####\n");
  door.game.room = 1;
  ASSERT_TRUE(LoadMap(door));
  // The header line alone creates the record, although no 'w' stands in the layout. A filled slot
  // is therefore no proof that the monster has a place in the room.
  ASSERT_TRUE(Alive('w'));
  // Drops what loading may have written or waited, so the checks below see the steps alone.
  fake.local.clear();
  fake.sleeps.clear();
  Steps(3);
  // It neither moves nor dies: no box, no points, no flag change, and
  // nothing drawn near the top-left corner.
  EXPECT_EQ(fake.local.find("*SCRRREEECH*"), std::string::npos);
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_EQ(door.game.score, 0);
  EXPECT_EQ(door.game.CurrentRoomScore(), 0);
  EXPECT_EQ(door.gameFlags, 0u);
  for (int y = 0; y <= 2; ++y) {
    for (int x = 0; x <= 2; ++x) {
      EXPECT_NE(ShownAt(x, y), 'Q') << x << "," << y;
      EXPECT_NE(ShownAt(x, y), 'q') << x << "," << y;
    }
  }
}

// The way is looked at before each of at most 100 turns: the cell that the
// hundredth turn points to is never looked at.
TEST_F(MonsterTest, GivesUpAfterItsHundredthTurn) {
  struct Case {
    int wallTurns;  // turns down, into the wall, before one turn left, onto floor
    bool dies;
  };
  // With 98 turns down, the first 99 looks meet walls, turn 99 points left and look 100 finds the
  // floor. With 99 turns down, all 100 looks meet walls; turn 100 points left, but the monster
  // dies without looking there.
  const Case cases[] = {{98, false}, {99, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wallTurns);
    door.items.monsters = {};
    DrawRoom(door, {"###", " u#", "###"}, 9, 9);
    Monster('u').direction = DirectionCode::East;
    std::vector<int> numbers(static_cast<std::size_t>(c.wallTurns), 0);  // (0 % 4 + 1) * 2: down
    numbers.push_back(1);                                                 // (1 % 4 + 1) * 2: left
    fake.randomNumbers.assign(numbers.begin(), numbers.end());
    Steps(1);
    EXPECT_TRUE(fake.randomNumbers.empty()) << "one number per turn, none for a free cell";
    ASSERT_EQ(Alive('u'), !c.dies);
    if (!c.dies) {
      EXPECT_EQ(Head('u'), (CellPos{9, 10}));
    }
  }
}

// The monster stands at (10, 10) with the tested cell at (11, 10). Entering it ends there, while a
// refusal uses the queued 1, turns left and ends at (9, 10), so the head's column tells the two
// apart.
TEST_F(MonsterTest, CellAheadDecidesBetweenEnteringAndTurning) {
  struct Case {
    const char* name;
    uint8_t shown;
    uint8_t tag;
    bool eatsFood;
    bool bites;
    bool playerBody;  // the "o" ahead is the player's neck
    bool enters;
  };
  // Sign and tag decide together. A blank sign is refused over void, a door, a trail mark or an
  // inert mark, and an "o" can be bitten only if a segment of the player really lies there, not
  // when a wall merely shows that sign.
  const Case cases[] = {
      {"floor", ' ', ' ', true, false, false, true},
      {"open wall item", ' ', 'c', true, false, false, true},
      {"trigger", ' ', 'k', true, false, false, true},
      {"void", ' ', kVoid, true, false, false, false},
      {"open door", ' ', '2', true, false, false, false},
      {"bomb trail mark", ' ', kTrailMark, true, false, false, false},
      {"inert mark", ' ', 'S', true, false, false, false},
      {"food", '^', ' ', true, false, false, true},
      {"food, SHROOMS=N", '^', ' ', false, false, false, false},
      {"player's body, BITE=Y", 'o', ' ', true, true, true, true},
      {"player's body, BITE=N", 'o', ' ', true, false, true, false},
      {"a sign \"o\" that is no body, BITE=Y", 'o', 'c', true, true, false, false},
      {"player's head", '@', ' ', true, true, false, false},
      {"monster head", 'Q', 'v', true, true, false, false},
      {"monster body", 'q', 'v', true, true, false, false},
      {"wall #", '#', '#', true, true, false, false},
      {"wall +", '+', '#', true, true, false, false},
      {"treasure", '$', ' ', true, true, false, false},
      {"trail", '.', kTrailMark, true, true, false, false},
      {"fuse", '*', kTrailMark, true, true, false, false},
      {"trail end", '!', kTrailMark, true, true, false, false},
      {"any other sign", 'X', 'd', true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFloorEverywhere(door);
    // A bite in an earlier case can leave the player cut short and the room ended, so both are put
    // back before the next one.
    door.player = PlayerPede{};
    door.game.roomEnd = RoomEnd::Playing;
    DrawRoom(door, {"u"}, 10, 10);
    if (c.playerBody) PlacePede(door, {{11, 10}, {11, 11}});
    // Written after the room and the 'pede, so that the case's own sign and tag are what the
    // monster meets.
    PutDisplay(door, c.shown, 11, 10);
    PutMap(door, c.tag, 11, 10);
    Monster('u').direction = DirectionCode::East;
    Monster('u').eatsFood = c.eatsFood;
    Monster('u').bites = c.bites;
    Queue({1});  // a turn goes left, onto floor
    Steps(1);
    EXPECT_EQ(Head('u'), c.enters ? (CellPos{11, 10}) : (CellPos{9, 10}));
    if (!c.playerBody) {
      EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    }
    if (c.enters) {
      // Floor, food and a bite are all entered without drawing a number, so the queued turn is
      // still there.
      EXPECT_EQ(fake.randomNumbers.size(), 1u);
      EXPECT_EQ(Monster('u').body[kMonsterHead].under, c.tag) << "the head keeps the tag it covers";
    }
  }
}

TEST_F(MonsterTest, BiteCutsThePlayerFromItsTailAndCanEatIt) {
  struct Case {
    int length;
    RoomEnd end;
    int lengthAfter;
  };
  // The monster bites the player's second segment from the tail.
  const Case cases[] = {{4, RoomEnd::Eaten, 2}, {5, RoomEnd::Playing, 3}, {12, RoomEnd::Playing, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FakePlatform remoteFake;
    Door d{remoteFake};
    d.caller.comPort = 1;  // a caller on the line, to tell local from remote
    StartClock(d);
    OpenFloorEverywhere(d);
    PlacePede(d, Line(10, 5, 1, 0, c.length));
    DrawRoom(d, {"u"}, 4, 11);
    d.items.monsters[0]->direction = DirectionCode::South;
    d.items.monsters[0]->bites = true;
    SettleScreen(d, remoteFake.local, remoteFake.remote);

    StepMonsters(d);
    EXPECT_EQ(d.game.roomEnd, c.end);
    EXPECT_EQ(d.player.Length(), c.lengthAfter);
    EXPECT_EQ(DisplayAt(d, 10, 5), ' ');
    EXPECT_EQ(DisplayAt(d, 11, 5), 'Q');
    EXPECT_EQ(MapAt(d, 11, 5), 'u');
    // The "c" goes to the sysop's screen alone; the box to both.
    EXPECT_NE(remoteFake.local.find("\x1b[2;65fc"), std::string::npos);
    EXPECT_EQ(remoteFake.remote.find("\x1b[2;65fc"), std::string::npos);
    // Screen positions are row;column counted from 1, so the bitten cell (11, 5) is 6;12. The box
    // is nine wide and centred on it, which puts its left edge at column 12 - 4 = 8.
    EXPECT_NE(remoteFake.local.find("\x1b[6;8f|*CHOMP*|"), std::string::npos);
    EXPECT_NE(remoteFake.remote.find("|*CHOMP*|"), std::string::npos);
    EXPECT_EQ(remoteFake.sleeps, (std::vector<int>{2000}));
  }
}

// The screens show the cut 'pede, without the monster's head on the bitten
// cell yet, before the box goes up; the monster is drawn after the box.
TEST_F(MonsterTest, BiteRedrawsTheCutBeforeTheBoxAndDrawsTheMonsterAfterIt) {
  OpenFloorEverywhere(door);
  PlacePede(door, Line(10, 5, 1, 0, 5));
  // Three long, so that there is a tail cell, (13, 4), whose clearing can be told apart in time
  // from the bite.
  LayMonster('u', {{13, 4}, {12, 4}, {11, 4}}, DirectionCode::South).bites = true;
  Settle();

  Steps(1);
  const std::size_t c = fake.local.find("\x1b[2;65fc");
  // The two blanks are the player's cells (10, 5) and (11, 5), and the top edge of the box follows
  // at once. The bitten cell goes out empty although the monster is about to stand on it.
  const std::size_t cut = fake.local.find("\x1b[6;11f  \x1b[5;8f,-------.");
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(cut, std::string::npos) << fake.local;
  EXPECT_LT(c, cut);
  EXPECT_EQ(fake.local.substr(0, cut).find("\x1b[5;14f"), std::string::npos) << "the tail leaves after the bite";
  const std::size_t box = fake.local.find("\x1b[6;8f|*CHOMP*|");
  ASSERT_NE(box, std::string::npos);
  EXPECT_GT(box, cut);
  EXPECT_EQ(ShownAt(11, 4), 'q');
  EXPECT_EQ(ShownAt(11, 5), 'Q');

  fake.local.clear();
  Redraw(door);
  // A bite is no meal: the monster keeps its length of 3, so it now covers (12, 4), (11, 4) and
  // (11, 5), and its old tail cell (13, 4) turns blank.
  EXPECT_EQ(fake.local, "\x1b[5;12fqq \x1b[6;12fQ");
}

TEST_F(MonsterTest, PlayersBiteCutsTheMonsterAndKillsItBelowItsMinimum) {
  struct Case {
    uint8_t minLength;
    bool dies;
  };
  // The monster lies on columns 20 to 23 and is bitten at 22, which takes columns 20 to 22 and
  // leaves the head alone. It dies if that length of 1 is below the minimum, so 2 and 255 kill it,
  // while 1 and 0 do not.
  const Case cases[] = {{2, true}, {255, true}, {1, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.minLength));
    OpenFloorEverywhere(door);
    door.game = GameState{};
    fake.sleeps.clear();
    MonsterPede& u = LayMonster('u', Line(20, 10, 1, 0, 4), DirectionCode::East);
    u.minLength = c.minLength;
    u.reward = 30;
    std::vector<CellPos> pede = Line(10, 11, 1, 0, 11);
    pede.push_back({22, 10});  // the head has just moved onto the third segment
    PlacePede(door, pede);
    // The monster's sign is put back after the 'pede has been laid over it, because ExamineHead
    // has to find what the head has moved onto.
    PutDisplay(door, 'q', 22, 10);

    ExamineHead(door);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(door.player.Length(), 12) << "the bite costs the player nothing";
    EXPECT_EQ(Alive('u'), !c.dies);
    EXPECT_EQ(door.game.score, c.dies ? 30 : 0);
    EXPECT_EQ(door.game.CurrentRoomScore(), c.dies ? 30 : 0);
    EXPECT_EQ(Shown(door, 20, 22, 10), "   ");
    EXPECT_EQ(TagAt(20, 10), ' ');
    EXPECT_EQ(ShownAt(23, 10), c.dies ? ' ' : 'Q');
    EXPECT_EQ(fake.sleeps, (std::vector<int>{1000}));
    if (c.dies) continue;

    // A monster of its head alone moves on and leaves nothing behind.
    EXPECT_EQ(Length('u'), 1);
    // With one segment, the cell the head leaves is also the tail's, so its floor has to come back
    // in the same step. Two steps take the head from column 23 to 25 with nothing left at 23 or
    // 24.
    Steps(2);
    EXPECT_EQ(Shown(door, 22, 26, 10), "   Q ");
    EXPECT_EQ(TagAt(23, 10), ' ');
    EXPECT_EQ(TagAt(24, 10), ' ');
  }
}

TEST_F(MonsterTest, NeverEntersAMonsterIncludingItsOwnBody) {
  DrawRoom(door, {"#######", "#u v  #", "#######"});
  Monster('u').direction = DirectionCode::East;
  Monster('v').direction = DirectionCode::West;
  // Slots are stepped in letter order, so u is already on (2, 2) when v, at (3, 2), looks left.
  // The second number gives (2 % 4 + 1) * 2 = 6, right, to (4, 2).
  Queue({0, 2});  // v: down (a wall), then right
  Steps(1);
  EXPECT_EQ(Head('u'), (CellPos{2, 2}));
  EXPECT_EQ(Head('v'), (CellPos{4, 2})) << "v met u's head and turned";
  EXPECT_TRUE(fake.randomNumbers.empty());

  // A dead end: walls on three sides, its own body on the fourth.
  OpenFloorEverywhere(door);
  door.items.monsters = {};
  DrawRoom(door, {"#####", "#   #", "#####"}, 1);
  // The tail at (2, 2) would move out of the way in the same step, but the way is judged with the
  // body still lying there, so it blocks like a wall.
  LayMonster('w', {{2, 2}, {1, 2}}, DirectionCode::West);
  Settle();
  Steps(1);
  EXPECT_FALSE(Alive('w'));
  EXPECT_EQ(Shown(door, 0, 4, 2), "#   #");
  EXPECT_EQ(TagAt(1, 2), ' ');
  EXPECT_EQ(TagAt(2, 2), ' ');
  EXPECT_NE(fake.local.find("*SCRRREEECH* *CRUNCH*"), std::string::npos);
}

TEST_F(MonsterTest, FiresTriggersItCrossesFromItsHeadBeforeTheStep) {
  for (bool byCreature : {true, false}) {
    SCOPED_TRACE(byCreature);
    OpenFloorEverywhere(door);
    door.gameFlags = 0;
    DrawRoom(door, {"uk   "}, 5, 10);
    Monster('u').direction = DirectionCode::East;
    auto trigger = std::make_unique<TriggerRecord>();
    // A monster fires only triggers that have this set; it crosses the others without any effect,
    // and their tag is kept all the same.
    trigger->byCreature = byCreature;
    trigger->change.set = kFlagA;
    trigger->message = "HI";
    trigger->msgDelay = 1;
    door.items.triggers[0] = std::move(trigger);
    Settle();

    Steps(1);
    EXPECT_EQ(door.gameFlags, byCreature ? kFlagA : 0);
    // Centred above (10, 5), where the head stood: box at column 9, row 4.
    EXPECT_EQ(fake.local.find("\x1b[6;10f|HI|") != std::string::npos, byCreature);
    // After three steps in all, the two segments lie on columns 12 and 13, so column 11 is
    // uncovered again.
    Steps(2);
    EXPECT_EQ(ShownAt(11, 5), ' ');
    EXPECT_EQ(TagAt(11, 5), 'k') << "the trigger's tag comes back behind the tail";
  }
}

// Walls do not reach a monster's cells; the wall's sign comes back when the
// monster leaves.
TEST_F(MonsterTest, WallCellLeftByAMonsterShowsTheWallsCurrentSign) {
  // The wall's stage picks the sign: 0 shows a blank, which lets the monster in, and 1 shows '#'.
  door.items.walls[2].sign = {' ', '#'};
  OpenFloorEverywhere(door);
  DrawRoom(door, {"uc   "}, 5, 10);
  Monster('u').direction = DirectionCode::East;
  Steps(1);
  EXPECT_EQ(Monster('u').body[kMonsterHead].under, 'c');
  // The segment remembers only the tag 'c', not the sign it covered. The sign is looked up from
  // the wall's stage on leaving; a remembered blank would show an opening where the wall is
  // closed.
  door.items.walls[2].stage = 1;  // the wall closed while the monster lay on it
  Steps(2);
  EXPECT_EQ(ShownAt(11, 5), '#');
  EXPECT_EQ(TagAt(11, 5), 'c');
}

TEST_F(MonsterTest, CutAfterAMoveLeavesTheCellTheTailLeftAlone) {
  OpenFloorEverywhere(door);
  LayMonster('u', {{10, 5}, {11, 5}, {12, 5}}, DirectionCode::East);
  Steps(1);
  // Another monster has come into the cell u's tail left.
  PutDisplay(door, 'q', 10, 5);
  PutMap(door, 'v', 10, 5);
  // After the step u covers columns 11 to 13, and this cut takes only 11, leaving a length of 2.
  // It may clear cells from the present tail on and no others; touching column 10 would wipe the
  // other monster from both planes.
  CutMonster(door, 0, 11, 5);
  EXPECT_EQ(ShownAt(10, 5), 'q');
  EXPECT_EQ(TagAt(10, 5), 'v');
  EXPECT_EQ(Shown(door, 11, 13, 5), " qQ");
  EXPECT_EQ(Length('u'), 2);
}

TEST_F(MonsterTest, MonstersStayOnTheShownPlayfieldWhateverTheMap) {
  struct Case {
    int x;
    int y;
    uint8_t digit;
  };
  // The starts lie on or beside the edges, some of them on cells no step may enter, such as column
  // 79 or row 24. The digits include values like 200, which must not lead the monster off the
  // playfield either.
  const Case cases[] = {{79, 24, 3}, {0, 24, 1}, {79, 1, 9}, {0, 1, 7}, {78, 23, 3},
                        {40, 24, 2}, {79, 12, 6}, {0, 0, 8},  {40, 1, 8},  {30, 10, 0},
                        {30, 10, 5}, {30, 10, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << static_cast<int>(c.digit));
    OpenFloorEverywhere(door);  // no walls at all, not even at the border
    door.items.monsters = {};
    door.items.monsters[0] = std::make_unique<MonsterPede>();
    MonsterPede& u = Monster('u');
    u.body[kMonsterHead] = {static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), ' '};
    u.direction = static_cast<DirectionCode>(c.digit);
    // With wander 3 the monster also turns on open ground, so the walk spreads over the field
    // instead of running along one line; the tail index 2 gives it nine segments to keep in range.
    u.wander = 3;
    u.first = 2;
    PutDisplay(door, 'Q', c.x, c.y);
    PutMap(door, 'u', c.x, c.y);
    door.random.Seed(static_cast<uint32_t>(c.x * 100 + c.y));
    for (int i = 0; i < 400 && Alive('u'); ++i) {
      Steps(1);
      if (!Alive('u')) break;
      for (int s = Monster('u').first; s <= kMonsterHead; ++s) {
        const MonsterSegment& seg = Monster('u').body[s];
        const bool start = seg.x == c.x && seg.y == c.y;
        // A segment that has not unrolled yet still has the coordinates (0, 0), which is no cell
        // it has walked on. The start cell is excused in the same way, since the test itself put
        // the head there.
        const bool folded = seg.x == 0 && seg.y == 0;
        ASSERT_TRUE(start || folded || (seg.x >= 0 && seg.x <= 78 && seg.y >= 1 && seg.y <= 23))
            << "step " << i << " segment " << s << " at " << seg.x << "," << seg.y;
      }
    }
  }
}

TEST_F(MonsterTest, DamagedRecordsNeitherCrashNorReachOutsideTheirSlots) {
  // A tail index of 0 is taken as 1: the monster unrolls to length 10.
  OpenFloorEverywhere(door);
  DrawRoom(door, {"u"}, 10, 10);
  Monster('u').direction = DirectionCode::East;
  Monster('u').first = 0;
  // Twelve steps take the head from column 10 to 22. A full body of ten then covers columns 13 to
  // 22.
  Steps(12);
  EXPECT_EQ(Length('u'), 10);
  EXPECT_EQ(Shown(door, 10, 23, 10), "   qqqqqqqqqQ ");

  // A tail index past the head is a monster of its head alone.
  door.items.monsters = {};
  OpenFloorEverywhere(door);
  DrawRoom(door, {"v"}, 10, 10);
  Monster('v').direction = DirectionCode::East;
  Monster('v').first = 200;
  Steps(2);
  EXPECT_EQ(Length('v'), 1);
  EXPECT_EQ(Shown(door, 10, 13, 10), "  Q ");

  // A cut that matches no segment takes everything; with MINLEN=0 the record
  // stays but has nothing left to move.
  Monster('v').minLength = 0;
  // With nothing left, the tail index is 11, one past the head, and the length is 11 - 11 = 0.
  // That is not below a minimum of 0, so the record survives and the step has to cope with an
  // empty body.
  CutMonster(door, 1, 70, 20);
  EXPECT_EQ(Monster('v').first, 11);
  EXPECT_EQ(ShownAt(12, 10), ' ');
  EXPECT_EQ(TagAt(12, 10), ' ');
  const auto before = door.planes;
  Steps(3);
  EXPECT_EQ(door.planes.display, before.display);
  EXPECT_EQ(door.planes.map, before.map);

  // Numbers without a record, or outside u-z, are ignored.
  CutMonster(door, 0, 1, 1);
  CutMonster(door, -1, 1, 1);
  CutMonster(door, 6, 1, 1);
  KillMonster(door, 5);
  KillMonster(door, 99);
  EXPECT_EQ(door.game.score, 0);
}

TEST_F(MonsterTest, RewardInRoomsWithoutAnEntryGoesToTheSpareSlot) {
  // The table has 100 entries for rooms 1 to 100, each at index room - 1. Room 0 would give -1 and
  // room 101 would give 100, both outside it, so such rooms share one spare slot.
  for (int16_t room : {int16_t{0}, int16_t{101}, int16_t{255}}) {
    SCOPED_TRACE(room);
    door.game = GameState{};
    door.game.room = room;
    OpenFloorEverywhere(door);
    DrawRoom(door, {"u"}, 10, 10);
    Monster('u').reward = 7;
    KillMonster(door, 0);
    EXPECT_EQ(door.game.score, 7);
    EXPECT_EQ(door.game.spareRoomScore, 7);
    // Compares the whole table, so a reward written to a wrong room's entry would show as well.
    EXPECT_EQ(door.game.roomScore, (std::array<uint16_t, 100>{}));
  }
}

}  // namespace
}  // namespace skarrow

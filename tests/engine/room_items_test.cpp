/*
 * Checks the rules of a room's doors, walls, events and triggers and of the message boxes they
 * bring up, with a Door running on a fake platform. A test writes records straight into door.items
 * and tags cells in the map plane, then runs step passes or a trigger contact. It judges the
 * outcome by the records' stages and countdowns, the display plane, the game flags, the player's
 * tail index or the text sent to the local terminal. The last test gets its items from map text
 * through the loader instead, which ties option names to the same rules.
 */
#include "engine/room_items.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/format.h"
#include "world/doors.h"
#include "world/map_loader.h"

namespace skarrow {
namespace {

// Bit 1 is also the bit that the first flag name gets in the map file test at the end, where "A"
// sits in names[0] and shows up as 1u << 1.
constexpr FlagSet kFlagA = 1u << 1;
constexpr FlagSet kFlagB = 1u << 2;

class RoomItemsTest : public ::testing::Test {
 protected:
  // Must stay above door: members are built in order of declaration, and door is constructed from
  // this platform.
  FakePlatform fake;
  Door door{fake};

  RoomItemsTest() {
    SetUpLocalCaller(door);
  }

  // Writes only the map plane. The display stays as it was until a pass draws the item's sign, so
  // a test that needs an old sign on screen has to put it there itself.
  void TagCells(char tag, std::initializer_list<CellPos> cells) {
    for (const CellPos& c : cells) PutMap(door, static_cast<uint8_t>(tag), c.x, c.y);
  }
  // The record for number n belongs to cells tagged with the digit n. Assigning the whole record
  // also resets its stage, which lets a test reuse one slot for many cases.
  DoorRecord& SetDoor(int number, const DoorRecord& record) {
    return door.items.doors[static_cast<std::size_t>(number)] = record;
  }
  WallRecord& SetWall(char letter, const WallRecord& record) {
    return door.items.walls[static_cast<std::size_t>(letter - 'a')] = record;
  }
  // Trigger letters start at 'k', so 'm' is slot 2, the number FireTrigger takes. The slot owns a
  // heap copy: the returned reference lives until the same letter is set again, and later edits to
  // the caller's record don't reach it.
  TriggerRecord& SetTrigger(char letter, const TriggerRecord& record) {
    auto& slot = door.items.triggers[static_cast<std::size_t>(letter - 'k')];
    slot = std::make_unique<TriggerRecord>(record);
    return *slot;
  }
  // Appends in running order. Setting eventCount back to 0 makes the next call replace slot 0,
  // which ends the life of the record there and of any reference to it.
  EventRecord& AddEvent(const EventRecord& record) {
    auto& slot = door.items.events[static_cast<std::size_t>(door.items.eventCount++)];
    slot = std::make_unique<EventRecord>(record);
    return *slot;
  }
  // The player's 'pede on the given cells, tail first, head last, drawn.
  void PlacePede(const std::vector<CellPos>& tailToHead) {
    // Segments are stored against the end of the array with the head at index 50, so the length is
    // 51 - tail. Eight cells give tail 43 and fill indexes 43 to 50. Entries below the tail keep
    // whatever they held before.
    door.player.tail = static_cast<int16_t>(51 - static_cast<int>(tailToHead.size()));
    for (std::size_t i = 0; i < tailToHead.size(); ++i) {
      const int index = door.player.tail + static_cast<int>(i);
      door.player.segments[static_cast<std::size_t>(index)] = tailToHead[i];
      PutDisplay(door, index == kPlayerHead ? '@' : 'o', tailToHead[i].x, tailToHead[i].y);
    }
  }
  void SetRoomScore(uint16_t points) { door.game.CurrentRoomScore() = points; }
  // The item part of a tick: doors, then events, then walls.
  void StepTicks(int n) {
    // The order shows in the results: a flag set by an event counts for the walls in the same
    // tick, but for the doors only in the next one.
    for (int i = 0; i < n; ++i) {
      StepDoors(door);
      StepEvents(door);
      StepWalls(door);
    }
  }
  // Reads the display plane, not what was sent to the terminal.
  char Shown(int x, int y) const { return static_cast<char>(DisplayAt(door, x, y)); }
};

// Threshold 0 is met by any room score and 65535 only by the highest one, so this door goes to its
// second sign in the first pass and in practice stays there.
DoorRecord NamedDoor(uint8_t sign0, uint8_t sign1) {
  DoorRecord d;
  d.sign = {sign0, sign1};
  d.threshold = {0, 65535};
  return d;
}

// The countdown starts at the first delay, so a wall with delay0 = 0 changes in its first pass.
WallRecord NamedWall(uint8_t sign0, uint8_t sign1, int16_t delay0, int16_t delay1) {
  WallRecord w;
  w.sign = {sign0, sign1};
  w.threshold = {0, 65535};
  w.delay = {delay0, delay1};
  w.countdown = delay0;
  return w;
}

// ---- doors ----

TEST_F(RoomItemsTest, DoorStageRule) {
  struct Case {
    const char* name;
    uint8_t stage;
    uint16_t threshold0, threshold1;
    // A condition lists the bits that must be set, then the bits that must be clear: {kFlagA, 0}
    // wants A, {0, kFlagA} wants A absent.
    FlagCondition check0, check1;
    uint16_t roomScore;
    FlagSet flags;
    uint8_t stageAfter;
  };
  const Case cases[] = {
      {"named without options: opens in the first pass", 0, 0, 65535, {}, {}, 0, 0, 1},
      {"never named: stays shut", 0, 65535, 65535, {}, {}, 1000, 0, 0},
      {"never named, room score 65535 (unsigned compare)", 0, 65535, 65535, {}, {}, 65535, 0, 1},
      {"SCORE=50 at 49", 0, 50, 65535, {}, {}, 49, 0, 0},
      {"SCORE=50 at 50", 0, 50, 65535, {}, {}, 50, 0, 1},
      {"CHKFLAGS1=A with A clear", 0, 0, 65535, {kFlagA, 0}, {}, 0, 0, 0},
      {"CHKFLAGS1=A with A set", 0, 0, 65535, {kFlagA, 0}, {}, 0, kFlagA, 1},
      {"CHKFLAGS1=!A with A set", 0, 0, 65535, {0, kFlagA}, {}, 0, kFlagA, 0},
      {"stage 1 with the default SCORE2", 1, 0, 65535, {}, {}, 60000, 0, 1},
      {"stage 1 reads the second condition", 1, 0, 0, {}, {kFlagB, 0}, 0, kFlagA, 1},
      {"stage 1, second condition met", 1, 0, 0, {kFlagA, 0}, {kFlagB, 0}, 0, kFlagB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRecord d = NamedDoor('#', '=');
    // The stage picks which threshold and condition apply. In the last row stage 1 goes back to 0
    // with only B set, although the first condition asks for A.
    d.stage = c.stage;
    d.threshold = {c.threshold0, c.threshold1};
    d.check = {c.check0, c.check1};
    SetDoor(2, d);
    SetRoomScore(c.roomScore);
    door.gameFlags = c.flags;
    StepDoors(door);
    EXPECT_EQ(door.items.doors[2].stage, c.stageAfter);
  }
}

TEST_F(RoomItemsTest, RoomsOutsideTheTableReadTheSpareRoomScore) {
  // Neither end of the score table nor anything past it may be used for these rooms. With the
  // table filled with zeros, a score of 50 can come only from the spare entry.
  for (int16_t room : {int16_t{0}, int16_t{101}, int16_t{255}}) {
    SCOPED_TRACE(room);
    door.game.room = room;
    door.game.roomScore.fill(0);
    door.game.spareRoomScore = 49;
    DoorRecord d = NamedDoor('#', ' ');
    d.threshold[0] = 50;
    // Puts the door back to stage 0, since the previous room left it open.
    SetDoor(0, d);
    StepDoors(door);
    EXPECT_EQ(door.items.doors[0].stage, 0);
    door.game.spareRoomScore = 50;
    StepDoors(door);
    EXPECT_EQ(door.items.doors[0].stage, 1);
  }
}

TEST_F(RoomItemsTest, DoorWithoutThresholdsShowsSecondSignAfterTheFirstPass) {
  SetDoor(0, NamedDoor('#', '='));
  // The cells take in the top row, two neighbours in the middle and column 79 of row 23, the
  // lowest row that doors are drawn on.
  TagCells('0', {{5, 0}, {39, 1}, {40, 1}, {79, 23}});
  StepDoors(door);
  EXPECT_EQ(Shown(5, 0), '=');
  EXPECT_EQ(Shown(39, 1), '=');
  EXPECT_EQ(Shown(40, 1), '=');
  EXPECT_EQ(Shown(79, 23), '=');
  // Stage 1 waits for a score of 65535, so further passes leave the door open.
  StepTicks(3);
  EXPECT_EQ(door.items.doors[0].stage, 1);
  EXPECT_EQ(Shown(40, 1), '=');
}

TEST_F(RoomItemsTest, DoorWithScore50ShowsItsWallUntilTheRoomScoreReaches50) {
  DoorRecord d = NamedDoor('#', ' ');
  d.threshold[0] = 50;
  SetDoor(1, d);
  TagCells('1', {{20, 10}, {20, 11}});
  // Draws the sign of stage 0 without running a pass, so the checks below start from a visible
  // wall.
  ShowDoor(door, 1);
  ASSERT_EQ(Shown(20, 10), '#');
  for (uint16_t points : {uint16_t{0}, uint16_t{25}, uint16_t{49}}) {
    SetRoomScore(points);
    StepTicks(1);
    EXPECT_EQ(Shown(20, 10), '#') << points;
    EXPECT_EQ(Shown(20, 11), '#') << points;
  }
  SetRoomScore(50);
  StepTicks(1);
  EXPECT_EQ(door.items.doors[1].stage, 1);
  EXPECT_EQ(Shown(20, 10), ' ');
  EXPECT_EQ(Shown(20, 11), ' ');
  // Still far below the second threshold of 65535, so the door doesn't close again.
  SetRoomScore(5000);
  StepTicks(5);
  EXPECT_EQ(Shown(20, 10), ' ');
}

TEST_F(RoomItemsTest, DoorWithScore2ZeroBlinksEveryTick) {
  DoorRecord d = NamedDoor('+', ' ');
  // With both thresholds at 0 each pass moves to the other stage. The first pass already leaves
  // stage 0, so the sequence begins with the blank and not with '+'.
  d.threshold = {0, 0};
  SetDoor(4, d);
  TagCells('4', {{30, 7}});
  std::string seen;
  for (int tick = 0; tick < 6; ++tick) {
    StepTicks(1);
    seen += Shown(30, 7);
  }
  EXPECT_EQ(seen, " + + +");
}

TEST_F(RoomItemsTest, DoorsAndWallsStayOffRow24AndWallsOffColumn79) {
  SetDoor(3, NamedDoor('#', '%'));
  // Column 79 is open to doors but closed to walls, and row 24 to both. The wall cell at column 78
  // proves that the wall did change and that only the edge cells were passed over.
  TagCells('3', {{5, 24}, {79, 4}});
  SetWall('b', NamedWall(' ', '&', 0, 0));
  TagCells('b', {{6, 24}, {79, 5}, {78, 5}});
  StepTicks(1);
  EXPECT_EQ(Shown(5, 24), ' ');
  EXPECT_EQ(Shown(79, 4), '%');
  EXPECT_EQ(Shown(6, 24), ' ');
  EXPECT_EQ(Shown(79, 5), ' ');
  EXPECT_EQ(Shown(78, 5), '&');
}

TEST_F(RoomItemsTest, ShowDoorIgnoresNumbersWithoutARecord) {
  // The cell carries the tag of door 5, but no record was filled in for that number, so it has to
  // stay blank. The -1 covers a number below the range.
  TagCells('5', {{10, 10}});
  ShowDoor(door, 5);
  ShowDoor(door, -1);
  EXPECT_EQ(Shown(10, 10), ' ');
}

// ---- walls ----

TEST_F(RoomItemsTest, WallWithDelays10And5AndScore2ZeroAlternates11And6Ticks) {
  WallRecord w = NamedWall(' ', '#', 10, 5);
  // A zero second threshold is what lets the wall return. Ticks 1 to 10 run the countdown from 10
  // to 0, tick 11 changes the stage and loads 5, ticks 12 to 16 run that down and tick 17 changes
  // back. A delay of n therefore lasts n + 1 ticks.
  w.threshold = {0, 0};
  SetWall('a', w);
  TagCells('a', {{12, 6}, {13, 6}});
  std::string stages;
  std::string shown;
  for (int tick = 1; tick <= 34; ++tick) {
    StepTicks(1);
    stages += static_cast<char>('0' + door.items.walls[0].stage);
    shown += Shown(13, 6);
  }
  // Stage 0 through tick 10, stage 1 for ticks 11-16, stage 0 for 17-27, ...
  EXPECT_EQ(stages, "0000000000111111000000000001111110");
  EXPECT_EQ(shown, "          ######           ###### ");
  EXPECT_EQ(Shown(12, 6), ' ');
}

TEST_F(RoomItemsTest, WallFirstChangeComesAfterCountdownPlusOneTicksWithItsRuleMet) {
  struct Case {
    int16_t countdown;
    uint16_t threshold;
    // In the row {3, 20, 5, 9}, ticks 1 to 5 fail the threshold and leave the countdown at 3,
    // ticks 6 to 8 take it to 0, and tick 9 shows the new sign.
    int ticksBelowThreshold;  // ticks run before the room score reaches the threshold
    int changeTick;           // tick (counted from the start) that shows the new sign
  };
  const Case cases[] = {
      {0, 0, 0, 1},
      {3, 0, 0, 4},
      {10, 0, 0, 11},
      {3, 20, 5, 9},    // the countdown only runs while the rule is met
      {-1, 0, 0, 1},    // a negative countdown has nothing left to wait
      {-300, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "countdown " << c.countdown << " threshold " << c.threshold);
    WallRecord w = NamedWall('.', '#', 7, 2);
    w.countdown = c.countdown;
    w.threshold[0] = c.threshold;
    SetWall('j', w);
    TagCells('j', {{40, 20}});
    // Also wipes the '#' left by the previous case, which the loop below would otherwise take for
    // a change at tick 1.
    PutDisplay(door, '.', 40, 20);
    SetRoomScore(0);
    int changedAt = 0;
    // A wall that doesn't change within 30 ticks leaves changedAt at 0, which no case expects.
    for (int tick = 1; tick <= 30 && changedAt == 0; ++tick) {
      if (tick > c.ticksBelowThreshold) SetRoomScore(c.threshold);
      StepTicks(1);
      if (Shown(40, 20) == '#') changedAt = tick;
    }
    EXPECT_EQ(changedAt, c.changeTick);
    // The change loads the delay of the stage just entered, here 2, whatever the countdown was
    // before, negative values included.
    EXPECT_EQ(door.items.walls[9].countdown, 2);
  }
}

TEST_F(RoomItemsTest, WallHoldsItsCountdownWhileItsConditionFails) {
  WallRecord w = NamedWall(' ', '#', 2, 0);
  w.check[0] = {kFlagA, 0};
  SetWall('c', w);
  TagCells('c', {{10, 3}});
  // More ticks than the delay of 2 needs, so a countdown that ran despite the failed condition
  // would have opened the wall by now.
  StepTicks(5);
  EXPECT_EQ(door.items.walls[2].countdown, 2);
  EXPECT_EQ(door.items.walls[2].stage, 0);
  door.gameFlags = kFlagA;
  // Two ticks only use up the countdown; the third makes the change.
  StepTicks(2);
  EXPECT_EQ(Shown(10, 3), ' ');
  StepTicks(1);
  EXPECT_EQ(Shown(10, 3), '#');
  // Stage 1 with the default SCORE2 stays for good.
  StepTicks(10);
  EXPECT_EQ(door.items.walls[2].stage, 1);
  EXPECT_EQ(Shown(10, 3), '#');
}

TEST_F(RoomItemsTest, WallChangePassesByItsCellsUnderAMonster) {
  SetWall('g', NamedWall(' ', '#', 0, 0));
  TagCells('g', {{10, 10}, {12, 10}});
  // Replaces the wall's own tag with the monster's. The pass finds its cells by tag, so this one
  // isn't redrawn and 'q' stays on screen.
  TagCells('u', {{11, 10}});  // a monster segment lies on the wall's middle cell
  PutDisplay(door, 'q', 11, 10);
  StepWalls(door);
  EXPECT_EQ(Shown(10, 10), '#');
  EXPECT_EQ(Shown(11, 10), 'q');
  EXPECT_EQ(Shown(12, 10), '#');
}

TEST_F(RoomItemsTest, ClosingWallCutsThePedeFromItsTailUpToTheCoveredSegment) {
  // Eight segments on row 5, tail at column 10, head at column 17.
  PlacePede({{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}, {16, 5}, {17, 5}});
  // Tail 43 puts the segment at column 13 at index 46. The cut drops everything up to and
  // including it, so the tail moves to 47 and four segments remain. The cells at rows 4 and 6
  // touch no segment and just take the sign.
  SetWall('d', NamedWall(' ', '#', 0, 0));
  TagCells('d', {{13, 5}, {13, 6}, {13, 4}});
  StepWalls(door);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_EQ(door.player.tail, 47);
  EXPECT_EQ(door.player.Length(), 4);
  std::string row;
  for (int x = 10; x <= 17; ++x) row += Shown(x, 5);
  EXPECT_EQ(row, "   #ooo@");
  EXPECT_EQ(Shown(13, 4), '#');
  EXPECT_EQ(Shown(13, 6), '#');
}

TEST_F(RoomItemsTest, ClosingWallLeavingFewerThanThreeSegmentsEndsTheRoomEaten) {
  // Tail 47; the covered segment is index 48, so the tail moves to 49 and two segments are left,
  // below the minimum of three. Those two stay on screen even though the room ends.
  PlacePede({{10, 5}, {11, 5}, {12, 5}, {13, 5}});
  SetWall('e', NamedWall(' ', '+', 0, 0));
  TagCells('e', {{11, 5}});
  StepWalls(door);
  EXPECT_EQ(door.player.tail, 49);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Eaten);
  EXPECT_EQ(Shown(10, 5), ' ');
  EXPECT_EQ(Shown(11, 5), '+');
  EXPECT_EQ(Shown(12, 5), 'o');
  EXPECT_EQ(Shown(13, 5), '@');
}

TEST_F(RoomItemsTest, ClosingWallOnTheHeadTakesTheWholePede) {
  PlacePede({{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}});
  SetWall('f', NamedWall(' ', '#', 0, 0));
  // The head is the last segment, so cutting up to it leaves none: the other four cells go blank
  // and the fifth shows the wall.
  TagCells('f', {{14, 5}});
  StepWalls(door);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Eaten);
  std::string row;
  for (int x = 10; x <= 14; ++x) row += Shown(x, 5);
  EXPECT_EQ(row, "    #");
}

TEST_F(RoomItemsTest, PlayingAnswerAfterAnEatenOneKeepsTheRoomEaten) {
  // The cut below takes one segment and leaves five, which by itself would let play go on. It must
  // not undo an end that was already decided.
  door.game.roomEnd = RoomEnd::Eaten;
  PlacePede({{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}});
  PutWallSign(door, '#', 10, 5);
  EXPECT_EQ(door.player.tail, 46);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Eaten);
}

TEST_F(RoomItemsTest, WallSignPutsItsCharacterOverAnythingAndASpaceSimplyBlanks) {
  PutDisplay(door, '^', 3, 3);
  PutWallSign(door, '#', 3, 3);
  EXPECT_EQ(Shown(3, 3), '#');
  PutWallSign(door, ' ', 3, 3);
  EXPECT_EQ(Shown(3, 3), ' ');
  // Opening under the 'pede blanks its cells and cuts nothing.
  PlacePede({{20, 9}, {21, 9}, {22, 9}});
  // A blank sign skips the cut, even on the head's cell in the next call, so the tail keeps 51 - 3
  // = 48.
  PutWallSign(door, ' ', 21, 9);
  PutWallSign(door, ' ', 22, 9);
  EXPECT_EQ(Shown(20, 9), 'o');
  EXPECT_EQ(Shown(21, 9), ' ');
  EXPECT_EQ(Shown(22, 9), ' ');
  EXPECT_EQ(door.player.tail, 48);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
}

TEST_F(RoomItemsTest, WallSignsThatLookLikeThePedeAreNotThePede) {
  // A wall drawn with "o" or "@" is only a wall: its change neither cuts the
  // 'pede elsewhere in the room nor stays stuck when it opens.
  struct Case {
    // These are the characters that the player's segments and head are drawn with, so a segment
    // can't be recognised by what the display shows.
    uint8_t sign0, sign1;
  } cases[] = {{'o', '#'}, {'@', '+'}, {'o', ' '}, {'@', ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sign0 << " to '" << c.sign1 << "'");
    // Each case starts from a room still in play, so an end caused by one pair of signs can't
    // carry over into the next.
    door.game.roomEnd = RoomEnd::Playing;
    PlacePede({{10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}});
    SetWall('h', NamedWall(c.sign0, c.sign1, 0, 0));
    TagCells('h', {{30, 10}, {31, 10}});
    PutDisplay(door, c.sign0, 30, 10);
    PutDisplay(door, c.sign0, 31, 10);
    StepWalls(door);
    EXPECT_EQ(Shown(30, 10), static_cast<char>(c.sign1));
    EXPECT_EQ(Shown(31, 10), static_cast<char>(c.sign1));
    EXPECT_EQ(door.player.tail, 46);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(Shown(14, 5), '@');
    TagCells(' ', {{30, 10}, {31, 10}});
  }
}

// ---- events ----

TEST_F(RoomItemsTest, EventFiresAtTickDelayPlusOneAndAgainWhenScore2Allows) {
  struct Case {
    // With a delay of 3 the event fires at ticks 4, 8 and 12 when its second threshold is 0, and
    // only at tick 4 when that is 65535.
    uint16_t threshold1;
    const char* fired;  // per tick, '*' when the event fired
  };
  const Case cases[] = {
      {0, "...*...*...*"},
      {65535, "...*........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold1);
    door.items.eventCount = 0;
    EventRecord e;
    e.delay = 3;
    e.countdown = 3;
    e.threshold = {0, c.threshold1};
    // A toggle alters the flags at every firing, so comparing them with the tick before finds each
    // one. Setting the flag would show only the first.
    e.change.toggle = kFlagB;
    AddEvent(e);
    door.gameFlags = 0;
    std::string fired;
    FlagSet before = door.gameFlags;
    for (int tick = 0; tick < 12; ++tick) {
      StepTicks(1);
      fired += door.gameFlags != before ? '*' : '.';
      before = door.gameFlags;
    }
    EXPECT_EQ(fired, c.fired);
  }
}

TEST_F(RoomItemsTest, EventStagesAndCountdownFollowItsFirings) {
  EventRecord e;
  // An event has a single delay for both stages, unlike a wall. With 2 it fires at passes 3, 6 and
  // 9, and each firing flips the stage and loads the countdown again.
  e.delay = 2;
  e.countdown = 2;
  e.threshold = {0, 0};
  EventRecord& event = AddEvent(e);
  std::string stages;
  for (int tick = 0; tick < 9; ++tick) {
    StepEvents(door);
    stages += static_cast<char>('0' + event.stage);
  }
  EXPECT_EQ(stages, "001110001");
  EXPECT_EQ(event.countdown, 2);
}

TEST_F(RoomItemsTest, EventWaitsWithItsCountdownWhileItsRuleFails) {
  EventRecord e;
  e.delay = 1;
  e.countdown = 1;
  // The score and the flag condition must both hold. The two waits below each fail just one of
  // them, for more ticks than the delay of 1 needs.
  e.threshold = {30, 65535};
  e.check = {kFlagA, 0};
  EventRecord& event = AddEvent(e);
  door.gameFlags = kFlagA;
  StepTicks(4);  // room score 0 < 30
  EXPECT_EQ(event.countdown, 1);
  SetRoomScore(30);
  door.gameFlags = 0;
  StepTicks(4);  // condition fails
  EXPECT_EQ(event.countdown, 1);
  door.gameFlags = kFlagA;
  // The first tick with the rule met spends the countdown without firing; the next one fires.
  StepTicks(1);
  EXPECT_EQ(event.countdown, 0);
  EXPECT_EQ(event.stage, 0);
  StepTicks(1);
  EXPECT_EQ(event.stage, 1);
}

TEST_F(RoomItemsTest, EventFoodFrequencyTakesTheLowEightBitsOrIsLeftAlone) {
  struct Case {
    // -1 means no change, so the 7 stays. Other values keep their low eight bits: 300 = 256 + 44
    // gives 44, and -2 gives 254. Zero is a real frequency, not a missing one.
    int16_t freq;
    uint8_t frequencyAfter;
  };
  const Case cases[] = {{-1, 7}, {0, 0}, {44, 44}, {300, 44}, {-2, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    door.items.eventCount = 0;
    door.items.food.frequency = 7;
    // The defaults let an event fire in its first pass, so a single StepEvents call is enough.
    EventRecord e;
    e.foodFrequency = c.freq;
    AddEvent(e);
    StepEvents(door);
    EXPECT_EQ(door.items.food.frequency, c.frequencyAfter);
  }
}

TEST_F(RoomItemsTest, EventsRunInFileOrderAndOnlyTheUsedOnes) {
  EventRecord setA;
  setA.change.set = kFlagA;
  EventRecord needsA;
  needsA.check = {kFlagA, 0};
  needsA.change.set = kFlagB;
  // Must come before needsA: the second event tests the flags as the first one left them in the
  // same pass, so both flags are up after one call.
  AddEvent(setA);
  AddEvent(needsA);
  EventRecord unused;
  unused.change.set = 1u << 5;
  // Fills slot 2 without raising eventCount, which stays at 2. The pass has to stop at the count,
  // not at the first empty slot; otherwise bit 5 would turn up in the flags.
  door.items.events[2] = std::make_unique<EventRecord>(unused);
  StepEvents(door);
  EXPECT_EQ(door.gameFlags, kFlagA | kFlagB);
}

// ---- triggers ----

TEST_F(RoomItemsTest, TriggerPlayerAndCreatureOptions) {
  struct Case {
    // Only the option for the side that made the contact matters: byPlayer when fromPlayer is
    // true, byCreature when it is false.
    bool byPlayer, byCreature, fromPlayer, fires;
  };
  const Case cases[] = {
      {true, true, true, true},   {true, true, false, true},  {false, true, true, false},
      {false, true, false, true}, {true, false, true, true},  {true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "PLYR " << c.byPlayer << " CRTR " << c.byCreature << " from player "
                                    << c.fromPlayer);
    TriggerRecord t;
    t.byPlayer = c.byPlayer;
    t.byCreature = c.byCreature;
    t.change.set = kFlagA;
    TriggerRecord& trigger = SetTrigger('m', t);
    door.gameFlags = 0;
    FireTrigger(door, 2, 10, 10, c.fromPlayer);
    EXPECT_EQ(trigger.stage, c.fires ? 1 : 0);
    EXPECT_EQ(door.gameFlags, c.fires ? kFlagA : 0u);
  }
}

TEST_F(RoomItemsTest, TriggerTestsItsConditionBeforeItsChange) {
  TriggerRecord t;
  t.threshold = {0, 0};
  t.check = {kFlagA, 0};
  // The change takes away the flag that the condition asks for. The first contact still passes
  // because the test comes first, leaving only B. Later contacts fail, and B shows it: another
  // firing would toggle it off.
  t.change.clear = kFlagA;
  t.change.toggle = kFlagB;
  TriggerRecord& trigger = SetTrigger('k', t);
  door.gameFlags = kFlagA;
  FireTrigger(door, 0, 10, 10, true);
  EXPECT_EQ(door.gameFlags, kFlagB);
  EXPECT_EQ(trigger.stage, 1);
  FireTrigger(door, 0, 10, 10, true);
  FireTrigger(door, 0, 10, 10, false);
  EXPECT_EQ(door.gameFlags, kFlagB);
  EXPECT_EQ(trigger.stage, 1);
}

TEST_F(RoomItemsTest, TriggerStagesFollowThresholdsAndScore2) {
  TriggerRecord t;
  t.threshold = {10, 65535};
  t.change.toggle = kFlagA;
  TriggerRecord& once = SetTrigger('t', t);
  // SetTrigger stored a copy, so reusing t here leaves the thresholds of the 't' trigger at 10 and
  // 65535.
  t.threshold = {0, 0};
  TriggerRecord& every = SetTrigger('s', t);
  SetRoomScore(9);
  // The score of 9 is one short of the first threshold. At 10 the 't' trigger fires once and then
  // stays at stage 1, while 's' with two zero thresholds flips at each contact.
  FireTrigger(door, 9, 1, 1, true);
  EXPECT_EQ(once.stage, 0);
  SetRoomScore(10);
  std::string everyStages;
  for (int contact = 0; contact < 4; ++contact) {
    FireTrigger(door, 9, 1, 1, true);
    FireTrigger(door, 8, 1, 1, true);
    everyStages += static_cast<char>('0' + every.stage);
  }
  EXPECT_EQ(once.stage, 1);
  EXPECT_EQ(everyStages, "1010");
}

TEST_F(RoomItemsTest, TriggerWithoutARecordOrOutOfRangeDoesNothing) {
  door.gameFlags = kFlagA;
  // Letters 'k' to 't' give numbers 0 to 9. Those two ends are valid but have no record here; -1,
  // 10 and 200 lie outside the table.
  for (int number : {-1, 0, 9, 10, 200}) FireTrigger(door, number, 5, 5, true);
  EXPECT_EQ(door.gameFlags, kFlagA);
  EXPECT_TRUE(fake.local.empty());
}

// ---- messages ----

// What Redraw sends for a "Hello" box with its top-left corner at (column,
// row) on a blank screen, and then for taking it down again.
std::string HelloBoxBytes(int column, int row) {
  std::string bytes;
  const char* lines[] = {",-----.", "|Hello|", "`-----'"};
  // Terminal positions count from 1 while rows and columns here count from 0, hence the + 1. Five
  // letters and two borders make the box seven wide, matching the seven spaces that take it down.
  for (int i = 0; i < 3; ++i) bytes += Format("\x1b[%d;%df", row + i + 1, column + 1) + lines[i];
  for (int i = 0; i < 3; ++i) bytes += Format("\x1b[%d;%df", row + i + 1, column + 1) + "       ";
  return bytes;
}

TEST_F(RoomItemsTest, MessagePlacement) {
  struct Case {
    const char* name;
    bool trigger;
    // For a trigger or a player-based message the place is that of the text line: the box starts
    // one row higher and, for "Hello", two columns further left, so 40,12 gives 38,11. Column 0
    // would give -2 and is held at 0. An event's own place is the box corner as it stands. Both
    // values at 0 mean that no place was given.
    uint8_t msgColumn, msgRow;
    int boxColumn, boxRow;
  };
  // The player's head is at (30, 10); a trigger is touched at (20, 8).
  const Case cases[] = {
      {"trigger MSGLOC=40,12: message line on row 12 from column 38", true, 40, 12, 38, 11},
      {"trigger at the point of contact", true, 0, 0, 18, 7},
      {"event MSGLOC=40,12: top-left corner", false, 40, 12, 40, 12},
      {"event above the player's head", false, 0, 0, 28, 9},
      {"trigger MSGLOC=0,12 is a place, not the point of contact", true, 0, 12, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.local.clear();
    door.player.Head() = {30, 10};
    if (c.trigger) {
      TriggerRecord t;
      t.message = "Hello";
      // A delay other than 0 takes the box down by the clock; with 0 the call would wait for a
      // key.
      t.msgDelay = 2;
      t.msgColumn = c.msgColumn;
      t.msgRow = c.msgRow;
      SetTrigger('p', t);
      FireTrigger(door, 5, 20, 8, true);
    } else {
      door.items.eventCount = 0;
      EventRecord e;
      e.message = "Hello";
      e.msgDelay = 2;
      e.msgColumn = c.msgColumn;
      e.msgRow = c.msgRow;
      AddEvent(e);
      StepEvents(door);
    }
    EXPECT_EQ(fake.local, HelloBoxBytes(c.boxColumn, c.boxRow));
  }
}

TEST_F(RoomItemsTest, MessageStaysItsSecondsOrUntilAKey) {
  TriggerRecord t;
  t.message = "Hello";
  t.msgDelay = 3;
  // Both thresholds at 0, so the second contact fires again and takes the stage back to 0.
  t.threshold = {0, 0};
  TriggerRecord& trigger = SetTrigger('l', t);
  const int64_t start = fake.nowMs;
  FireTrigger(door, 1, 40, 12, true);
  EXPECT_EQ(fake.nowMs - start, 3000);
  EXPECT_EQ(trigger.stage, 1);

  // Changes the stored record through the reference. A delay of 0 waits for a key, so one is
  // queued before the contact, and the message uses it up.
  trigger.msgDelay = 0;
  fake.FeedKeys("x");
  FireTrigger(door, 1, 40, 12, true);
  EXPECT_TRUE(fake.keys.empty());
  EXPECT_EQ(trigger.stage, 0);
  EXPECT_EQ(Shown(40, 12), ' ');
}

TEST_F(RoomItemsTest, EventMessageNamesTheCallerAndIsTakenDownAgain) {
  // A name in the message comes from the caller record, the box is taken
  // down again and the screen is as it was.
  door.caller.name = "Local user";
  EventRecord e;
  // The box is sized after @N is replaced: "Local user wins" has 15 characters, so the border
  // needs 15 dashes.
  e.message = "@N wins";
  e.msgDelay = 1;
  e.msgColumn = 10;
  e.msgRow = 5;
  e.change.set = kFlagA;
  EventRecord& event = AddEvent(e);
  StepEvents(door);
  EXPECT_NE(fake.local.find("|Local user wins|"), std::string::npos);
  EXPECT_NE(fake.local.find(",---------------."), std::string::npos);
  EXPECT_EQ(door.gameFlags, kFlagA);
  EXPECT_EQ(event.stage, 1);
  // With the corner at row 5, the text line is row 6. The columns checked reach past the 17 that
  // the box covers.
  for (int x = 10; x < 30; ++x) EXPECT_EQ(Shown(x, 6), ' ');
}

// ---- a room from its map file ----

TEST_F(RoomItemsTest, ItemsReadFromAMapFileFollowTheirRules) {
  // The map text refers to flags by name, so the name has to be known before LoadMap runs.
  door.flagNames.names[0] = "A";
  door.flagNames.count = 1;
  fake.AddFile("MAP1.TXT",
               "@START FREQ=9\n"
               "@DOOR CHAR=2 SIGN1=# SIGN2=%\n"
               "@DOOR CHAR=3 SCORE=50 SIGN1=#\n"
               "@WALL CHAR=a DELAY=10 DELAY2=5 SCORE2=0 SIGN2=#\n"
               "@EVENT DELAY=3 SETFLAGS1=^A FREQ=0\n"
               "@TRIG CHAR=k PLYR=N SETFLAGS1=!A\n"
               "######\n"
               "#23a k\n");
  // The first layout line lands on screen row 1. In the second, on row 2, door 2 is at column 1,
  // door 3 at column 2, wall 'a' at column 3 and trigger 'k' at column 5.
  ASSERT_TRUE(LoadMap(door));
  EXPECT_EQ(Shown(1, 2), '%');  // opened by the loader's door pass
  EXPECT_EQ(Shown(2, 2), '#');
  EXPECT_EQ(Shown(3, 2), ' ');

  std::string flags;
  std::string wall;
  for (int tick = 1; tick <= 17; ++tick) {
    StepTicks(1);
    flags += door.gameFlags == 0 ? '.' : 'A';
    wall += Shown(3, 2);
  }
  // The event's delay of 3 toggles A at tick 4, and without a second score it doesn't fire again.
  // The wall shows '#' for ticks 11 to 16 and is blank again at 17.
  EXPECT_EQ(flags, "...AAAAAAAAAAAAAA");
  EXPECT_EQ(wall, "          ######" " ");
  EXPECT_EQ(door.items.food.frequency, 0);
  EXPECT_EQ(Shown(1, 2), '%');
  EXPECT_EQ(Shown(2, 2), '#');

  // PLYR=N shuts out the player's contact, so A stays set; the creature's contact below clears it.
  FireTrigger(door, 0, 5, 2, true);
  EXPECT_EQ(door.gameFlags, 1u << 1);
  FireTrigger(door, 0, 5, 2, false);
  EXPECT_EQ(door.gameFlags, 0u);

  // Meets SCORE=50 of door 3, which has no SIGN2 in the map text and so opens to a blank.
  SetRoomScore(50);
  StepTicks(1);
  EXPECT_EQ(Shown(2, 2), ' ');
}

}  // namespace
}  // namespace skarrow

/*
 * Drives single game ticks against a fake console and clock, then compares the head's cell, the
 * display plane, the speed, the recorded waits and the bytes sent to the screens. A typical case
 * lays a 'pede with LayPede, queues keys, runs Tick and reads the result back through Head,
 * Length, DisplayAt or Row. The expectations together fix the order inside a tick: the wait, the
 * carrier check, the keys, the head's step, and then doors, events, walls and monsters. Tables of
 * cases share one door and one fake, so state that a case changes has to be set again or cleared
 * before the next one.
 */
#include "engine/tick.h"

#include <gtest/gtest.h>

#include "core/rules.h"
#include "engine/pede_fixture.h"
#include "engine/status_line.h"
#include "sysop/function_keys.h"

#include <memory>
#include <string>
#include <vector>

namespace skarrow {
namespace {

class TickTest : public PedeFixture {
 protected:
  // Runs before each test body. The box has its walls at x 0 and 40 and at y 1 and 14, which
  // leaves row 0 to the status line and gives the 'pedes a closed room to move in.
  TickTest() {
    AttachSysopKeys(door);
    DrawBox(0, 1, 40, 14);
  }
};

// A change of direction ends the taking of keys for that tick. The '2' moves the head from (10, 5)
// to (10, 6) while the '6' stays queued; the second tick takes it and steps to (11, 6).
TEST_F(TickTest, TwoDirectionKeysInOneTickTakeTwoTicks) {
  LayPede(10, 5, DirectionCode::East, 3);
  FeedKeys("26");
  Tick();
  EXPECT_EQ(Head(), (CellPos{10, 6}));
  EXPECT_EQ(fake.keys.size(), 1u) << "the second key waits for the next tick";
  Tick();
  EXPECT_EQ(Head(), (CellPos{11, 6}));
  EXPECT_EQ(door.player.direction, DirectionCode::East);
}

// Up, down, left, right and Home, PgUp, End, PgDn steer as the keypad digits
// they sit on, from either keyboard.
TEST_F(TickTest, CursorKeysSteerFromBothSides) {
  struct Case {
    const char* trace;
    std::string local;
    std::string remote;
    CellPos head;
  };
  // The local keys are two bytes starting with a NUL, so their length is given explicitly; built
  // from the bare literal, the string would be empty.
  const Case cases[] = {
      {"local up", std::string("\0H", 2), "", {10, 4}},
      {"local PgDn", std::string("\0Q", 2), "", {11, 6}},
      {"caller's down", "", "\x1b[B", {10, 6}},
      {"caller's left (application mode)", "", "\x1bOD", {9, 5}},
      {"caller's Home (VT220)", "", "\x1b[1~", {9, 4}},
      {"caller's End (xterm)", "", "\x1b[F", {9, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DrawBox(0, 1, 40, 14);
    // Port 0 makes the case a purely local game, and port 1 gives it a caller whose bytes are read
    // as well.
    door.caller.comPort = c.remote.empty() ? 0 : 1;
    // Length 2 matters for the "left" case, which turns straight back from East: from length 3 on,
    // that would be a crash.
    LayPede(10, 5, DirectionCode::East, 2);
    fake.FeedKeys(c.local);
    fake.FeedRemote(c.remote);
    Tick();
    EXPECT_EQ(Head(), c.head);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  }
}

// An Esc may be the start of a cursor sequence, so the tick waits for more bytes, here once for
// 100 ms. The "y" comes only after 400 ms, too late to be joined to the Esc, and so serves as the
// answer to the question.
TEST_F(TickTest, TheCallersLoneEscAsksTheQuitQuestion) {
  door.caller.comPort = 1;
  LayPede(10, 5, DirectionCode::East, 2);
  fake.FeedRemote("\x1b");
  fake.FeedRemoteAfterMs(400, "y");
  EXPECT_EQ(RunTick(door), TickResult::Quit);
  EXPECT_NE(fake.remote.find(" Quit Skarrowpit (Y/N)? "), std::string::npos);
  EXPECT_EQ(fake.callerWaits, (std::vector<int>{100}));
}

// The '6' changes nothing for a 'pede already going East, yet it still closes the key reading. The
// 'W' therefore waits, and the speed goes from 8 to 9 in the second tick, not the first.
TEST_F(TickTest, PressingTheCurrentDirectionAgainEndsTheTakingOfKeys) {
  LayPede(10, 5, DirectionCode::East, 3);
  FeedKeys("6W");
  Tick();
  EXPECT_EQ(door.game.speed, 8);
  Tick();
  EXPECT_EQ(door.game.speed, 9);
}

TEST_F(TickTest, SpeedKeyBeforeADirectionActsAtOnceAfterItWaits) {
  struct Case {
    const char* keys;
    // Traced for "QQW2": the speed goes 8, 7, 6, 7 before the '2' ends the first tick, and the
    // second finds no keys. For "2QQW" the '2' comes first, so the same three changes fall in the
    // second tick.
    int speedAfterFirst, speedAfterSecond;
  } cases[] = {{"Q6", 7, 7}, {"6Q", 8, 7}, {"QQW2", 7, 7}, {"2QQW", 8, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    door.game.speed = 8;
    fake.sleeps.clear();
    LayPede(10, 5, DirectionCode::East, 3);
    FeedKeys(c.keys);
    Tick();
    EXPECT_EQ(door.game.speed, c.speedAfterFirst);
    Tick();
    EXPECT_EQ(door.game.speed, c.speedAfterSecond);
    // Each tick waits with the speed it had when it began.
    ASSERT_EQ(fake.sleeps.size(), 2u);
    // For "Q6" the second wait is 7 x 35 = 245 ms; for "6Q" it is still 280 ms, because the 'Q' is
    // taken after that wait.
    EXPECT_EQ(fake.sleeps[1], c.speedAfterFirst * 35);
    fake.keys.clear();
    DrawBox(0, 1, 40, 14);
  }
}

// At length 2 the cell behind the head, (21, 5), is the tail's, which moves away in the same tick.
// At length 3 a body segment still lies there. The head is moved into that cell even when the
// result is a crash.
TEST_F(TickTest, ReversingCrashesFromLengthThree) {
  struct Case {
    int length;
    RoomEnd result;
  } cases[] = {{2, RoomEnd::Playing}, {3, RoomEnd::Crashed}, {6, RoomEnd::Crashed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DrawBox(0, 1, 40, 14);
    door.game.roomEnd = RoomEnd::Playing;
    LayPede(20, 5, DirectionCode::West, c.length);
    FeedKeys("6");
    Tick();
    EXPECT_EQ(door.game.roomEnd, c.result);
    EXPECT_EQ(Head(), (CellPos{21, 5}));
  }
}

TEST_F(TickTest, HeadMayEnterTheCellItsTailLeaves) {
  // A 'pede of four curled into a square: tail (5, 5), then (6, 5), (6, 6),
  // head (5, 6) moving up into the tail's cell.
  PlayerPede& p = door.player;
  // The head sits at index 50 and the body runs down to the tail's index, so the length is 51 -
  // tail, here 4.
  p.tail = 47;
  p.segments[47] = {5, 5};
  p.segments[48] = {6, 5};
  p.segments[49] = {6, 6};
  p.segments[50] = {5, 6};
  p.direction = DirectionCode::North;
  // The segments are set by hand instead of by LayPede, so their characters have to be put on the
  // display plane as well.
  for (int i = 47; i <= 49; ++i) PutDisplay(door, 'o', p.segments[i].x, p.segments[i].y);
  PutDisplay(door, '@', 5, 6);
  Tick();
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_EQ(Head(), (CellPos{5, 5}));
  EXPECT_EQ(DisplayAt(door, 5, 5), '@');
  EXPECT_EQ(DisplayAt(door, 5, 6), 'o');
}

// Speed stays within 0 to 40, and keys that would pass either end change nothing. The wait comes
// from the speed before the key: 'W' at speed 0 still waits 17 ms, and 'Q' at 40 waits 40 x 35 =
// 1400 ms.
TEST_F(TickTest, SpeedLimitsAndTheWait) {
  struct Case {
    int speed;
    const char* keys;
    int after;
    std::vector<int> sleeps;  // 0 waits its own period of 17 ms
  } cases[] = {{0, "Q", 0, {17}}, {40, "W", 40, {1400}}, {0, "W", 1, {17}}, {40, "Q", 39, {1400}}, {8, "", 8, {280}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    LayPede(10, 5, DirectionCode::East, 2);
    door.game.speed = static_cast<int16_t>(c.speed);
    fake.sleeps.clear();
    FeedKeys(c.keys);
    Tick();
    EXPECT_EQ(door.game.speed, c.after);
    EXPECT_EQ(fake.sleeps, c.sleeps);
  }
}

// Each tick's moment is the last one's plus speed x 35 ms, whatever the
// tick's work, its wake-up or a box took: a late tick does not move the next.
// Held for more than a period (the box of R at speed 8), the ticks begin a
// new schedule a period later instead of making up the ticks they missed.
TEST_F(TickTest, TicksKeepToTheirSchedule) {
  struct Case {
    const char* what;
    int speed;
    int oversleepMs;
    const char* keys;                // taken in the first tick
    // In the last case the box ends at 280 + 1000 = 1280, past the moment planned at 560, so the
    // next is 1280 + 280 = 1560. In the case before it, 2400 is still short of 2800 and the plan
    // holds.
    std::vector<int64_t> due, ends;  // each tick's moment and its end, ms from the start
  } cases[] = {
      {"every wake-up 2 ms late", 1, 2, "", {35, 70, 105, 140}, {37, 72, 107, 142}},
      {"every wake-up 20 ms late", 1, 20, "", {35, 70, 105}, {55, 90, 125}},
      {"speed 0 waits 17 ms", 0, 0, "", {17, 34, 51}, {17, 34, 51}},
      {"a 1 s box in a tick of 1.4 s", 40, 0, "R", {1400, 2800, 4200}, {2400, 2800, 4200}},
      {"a 1 s box in a tick of 280 ms", 8, 0, "R", {280, 1560, 1840}, {1280, 1560, 1840}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawBox(0, 1, 40, 14);
    LayPede(10, 5, DirectionCode::East, 2);
    // Drops the schedule left by the previous case, so that the first moment is counted from this
    // case's start.
    RestartTicks(door);
    door.game.speed = static_cast<int16_t>(c.speed);
    fake.oversleepMs = c.oversleepMs;
    fake.sleepsUntil.clear();
    const int64_t start = fake.nowMs;
    FeedKeys(c.keys);
    std::vector<int64_t> ends;
    for (std::size_t i = 0; i < c.due.size(); ++i) {
      Tick();
      ends.push_back(fake.nowMs - start);
    }
    std::vector<int64_t> due;
    // The fake records absolute moments, which are made relative here. The one-second wait of the
    // R box must not appear in this list, or it would hold more entries than there were ticks.
    for (const int64_t at : fake.sleepsUntil) due.push_back(at - start);
    EXPECT_EQ(due, c.due);
    EXPECT_EQ(ends, c.ends);
  }
}

TEST_F(TickTest, TheDirectionKeys) {
  using enum DirectionCode;
  // The keypad's centre makes no step, so every key gives a free cell.
  const auto centre = static_cast<DirectionCode>(5);
  struct Case {
    char key;
    DirectionCode direction;
  } cases[] = {{'8', North},     {'I', North},     {'i', North},     {'9', NorthEast}, {'O', NorthEast},
               {'o', NorthEast}, {'6', East},      {'L', East},      {'l', East},      {'3', SouthEast},
               {'.', SouthEast}, {'2', South},     {',', South},     {'1', SouthWest}, {'M', SouthWest},
               {'m', SouthWest}, {'4', West},      {'J', West},      {'j', West},      {'7', NorthWest},
               {'U', NorthWest}, {'u', NorthWest}, {'K', centre},    {'5', centre}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    DrawBox(0, 1, 40, 14);
    LayPede(20, 7, centre, 2);
    FeedKeys(std::string(1, c.key));
    Tick();
    EXPECT_EQ(door.player.direction, c.direction);
    // The expected cell comes from the program's own step function, so this checks that the move
    // agrees with the direction; the steps themselves are checked by the tests that name literal
    // cells.
    const Step s = DirectionStep(c.direction);
    EXPECT_EQ(Head(), (CellPos{static_cast<int16_t>(20 + s.dx), static_cast<int16_t>(7 + s.dy)}));
  }
}

// Either case of 'y' quits. Another key, Enter included, lets the tick go on and take further
// keys: in "\x1bn2" the '2' still steers South in the same tick.
TEST_F(TickTest, QuitQuestion) {
  struct Case {
    const char* keys;
    TickResult result;
    DirectionCode direction;
  } cases[] = {{"\x1bY", TickResult::Quit, DirectionCode::East},
               {"Zy", TickResult::Quit, DirectionCode::East},
               {"zy", TickResult::Quit, DirectionCode::East},
               {"\x1bn2", TickResult::Continue, DirectionCode::South},
               {"Z\r", TickResult::Continue, DirectionCode::East}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    DrawBox(0, 1, 40, 14);
    LayPede(10, 5, DirectionCode::East, 2);
    // Emptied so that the search below finds this case's box and not one from an earlier case.
    fake.local.clear();
    FeedKeys(c.keys);
    EXPECT_EQ(Tick(), c.result);
    EXPECT_NE(fake.local.find("| Quit Skarrowpit (Y/N)? |"), std::string::npos);
    EXPECT_EQ(door.player.direction, c.direction);
    EXPECT_TRUE(fake.keys.empty());
  }
}

// A confirmed quit returns before the head's step, so the 'pede stays where it was.
TEST_F(TickTest, QuitLeavesTheHeadUnmoved) {
  LayPede(10, 5, DirectionCode::East, 2);
  FeedKeys("\x1by");
  EXPECT_EQ(Tick(), TickResult::Quit);
  EXPECT_EQ(Head(), (CellPos{10, 5}));
}

// The 'W' would raise the speed to 9 if it were handled as a command after ending the pause.
TEST_F(TickTest, PauseWaitsForAKeyAndDropsIt) {
  for (const char* keys : {"PW", "pW"}) {
    SCOPED_TRACE(keys);
    LayPede(10, 5, DirectionCode::East, 2);
    door.game.speed = 8;
    fake.local.clear();
    FeedKeys(keys);
    Tick();
    EXPECT_NE(fake.local.find("| Game paused. Press a key. |"), std::string::npos);
    EXPECT_EQ(door.game.speed, 8) << "the key that ends the pause is dropped";
    // The box was taken down again: the room is back as it was.
    EXPECT_EQ(Row(11).substr(27, 29), Row(12).substr(27, 29));
  }
}

// The three 'W' raise the speed from 8 to 11, the unknown 'x' and '!' are passed over, and the '4'
// then ends the reading. Length 2 lets the 'pede turn back from East to West without a crash.
TEST_F(TickTest, OtherKeysCanActSeveralInOneTick) {
  LayPede(10, 5, DirectionCode::East, 2);
  FeedKeys("WWxW!4");
  Tick();
  EXPECT_EQ(door.game.speed, 11);
  EXPECT_EQ(door.player.direction, DirectionCode::West);
}

// The function key is dealt with by the handler attached in the constructor. The zero that the
// read then gives must not be taken for an empty queue, or the '2' would be left for a later tick.
TEST_F(TickTest, SysopFunctionKeyGivesZeroAndKeysGoOn) {
  LayPede(10, 5, DirectionCode::East, 2);
  fake.FeedFunctionKey(1);
  FeedKeys("2");
  Tick();
  EXPECT_EQ(door.sysopBarPage, 1);
  EXPECT_EQ(door.player.direction, DirectionCode::South);
}

TEST_F(TickTest, RedrawKeyRepaintsTheWholeScreen) {
  LayPede(10, 5, DirectionCode::East, 2);
  Tick();
  fake.local.clear();
  FeedKeys("r");
  Tick();
  const std::size_t box = fake.local.find("|Redrawing screen..|");
  ASSERT_NE(box, std::string::npos);
  const std::size_t clear = fake.local.find("\x1b[2J", box);
  ASSERT_NE(clear, std::string::npos);
  const std::size_t bar = fake.local.find("\x1b[25;1f", clear);
  ASSERT_NE(bar, std::string::npos);
  // Every wall cell goes out again after the clear.
  EXPECT_NE(fake.local.find(std::string(41, '#'), bar), std::string::npos);
  EXPECT_EQ(door.player.direction, DirectionCode::East);
}

TEST_F(TickTest, RedrawKeyShowsItsBoxForOneSecondFirst) {
  LayPede(10, 5, DirectionCode::East, 2);
  Tick();
  fake.local.clear();
  // Makes the fake write its waits into the local output, so that the order of waits and drawing
  // can be compared as one string.
  fake.markWaits = true;
  FeedKeys("R");
  Tick();
  const std::string box =
      "<wait 280>\x1b[13;31f,------------------.\x1b[14;31f|Redrawing screen..|\x1b[15;31f`------------------'<wait 1000>";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // tick's own wait, 8 x 35 = 280 ms, comes before the box.
  EXPECT_EQ(fake.local.rfind(box, 0), 0u) << fake.local;
  // The box is taken down before the clear.
  const std::size_t clear = fake.local.find("\x1b[2J");
  // Taking down the box's bottom line restores its 20 cells: eleven of the room's bottom wall, x
  // 30 to 40, and nine blanks beyond it.
  EXPECT_NE(fake.local.rfind("\x1b[15;31f###########         ", clear), std::string::npos);
  EXPECT_EQ(fake.sleeps.back(), 1000);
}

TEST_F(TickTest, FirstTickAfterAStartReadsNoKeysButRunsTheTimeCheck) {
  LayPede(10, 5, DirectionCode::East, 2);
  // This flag makes the next tick skip its key reading once and is cleared by that tick. The head
  // goes on East to (11, 5), and the queued '2' takes effect one tick later.
  door.player.directionChosen = true;
  door.time.minuteClock = fake.Now() - 60;  // a minute is due
  FeedKeys("2");
  Tick();
  EXPECT_EQ(Head(), (CellPos{11, 5}));
  EXPECT_EQ(fake.keys.size(), 1u);
  EXPECT_EQ(door.caller.minutesLeft, 239);
  EXPECT_FALSE(door.player.directionChosen);
  Tick();
  EXPECT_EQ(Head(), (CellPos{11, 6}));
}

// The exit leaves the tick by way of RunToExit with code 0, so the head has not moved and the
// queued key is still there.
TEST_F(TickTest, LostCarrierClearsTheScreensAndEnds) {
  LayPede(10, 5, DirectionCode::East, 2);
  fake.hangup = true;
  fake.local.clear();
  FeedKeys("2");
  auto exit = RunToExit([&] { Tick(); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(fake.local.rfind("\x1b[2J", 0), 0u);
  EXPECT_EQ(Head(), (CellPos{10, 5}));
  // Noticed after the tick's wait and before any key is taken.
  EXPECT_EQ(fake.sleeps.front(), 280);
  EXPECT_EQ(fake.keys.size(), 1u);
  EXPECT_EQ(fake.local.find("Carrier lost"), std::string::npos) << "the tick's own check, not the key read's";
}

TEST_F(TickTest, ADoorEndsTheTickBeforeFoodAndItemsAct) {
  // The '2' in the room row stands for door 2, at (4, 5), one step ahead of the head at (3, 5).
  door.items.doors[2].dest = 9;
  DrawRoom({"#   2  #"}, 5);
  LayPede(3, 5, DirectionCode::East, 2);
  door.foodBomb.food[0] = {30, 10, 5};
  PutDisplay(door, '^', 30, 10);
  Tick();
  EXPECT_EQ(door.game.roomEnd, RoomEnd::DoorTaken);
  // The food would have counted down to 4 in a full tick, so the unchanged 5 shows that the tick
  // ended at the door.
  EXPECT_EQ(door.foodBomb.food[0].ticksLeft, 5);
  // The head is drawn and on the screens.
  EXPECT_EQ(DisplayAt(door, 4, 5), '@');
  EXPECT_EQ(door.planes.shadow[CellIndex(4, 5)], '@');
}

// The map characters '0', 'a' and 'u' tie the cells to door 0, wall 0 and monster 0. Moving any of
// these steps across the events would change which tick its cell changes in.
TEST_F(TickTest, DoorsThenEventsThenWallsThenMonsters) {
  // An event sets flag 1 in the first tick; a door, a wall and a monster all
  // wait for that flag. Only the door, stepped before the events, misses it.
  auto event = std::make_unique<EventRecord>();
  event->change.set = 1;
  door.items.events[0] = std::move(event);
  door.items.eventCount = 1;
  DoorRecord& exit = door.items.doors[0];
  exit.sign = {'#', ' '};
  exit.threshold[0] = 0;
  exit.check[0].mustSet = 1;
  WallRecord& wall = door.items.walls[0];
  wall.sign = {' ', '+'};
  wall.threshold[0] = 0;
  wall.check[0].mustSet = 1;
  wall.countdown = 0;
  auto monster = std::make_unique<MonsterPede>();
  monster->first = 10;
  monster->check.mustSet = 1;
  monster->body[10] = {30, 10, ' '};
  door.items.monsters[0] = std::move(monster);
  PutMap(door, '0', 20, 10);
  PutDisplay(door, '#', 20, 10);
  PutMap(door, 'a', 25, 10);
  PutMap(door, 'u', 30, 10);
  PutDisplay(door, 'Q', 30, 10);
  LayPede(10, 5, DirectionCode::East, 2);
  Tick();
  EXPECT_EQ(door.gameFlags, 1u);
  EXPECT_EQ(DisplayAt(door, 20, 10), '#') << "the door waits for the next tick";
  EXPECT_EQ(DisplayAt(door, 25, 10), '+');
  EXPECT_EQ(DisplayAt(door, 30, 9), 'Q');
  Tick();
  EXPECT_EQ(DisplayAt(door, 20, 10), ' ');
}

TEST_F(TickTest, AWallOpeningUnderThePedeBlanksItsCellAndTheHeadMayCrossIt) {
  // A wall shown as "%", which the 'pede crawls over, opens to a space while
  // a body segment lies on it. The 'pede, curled back on itself: tail (15, 6)
  // along row 6 to (10, 6), then (10, 5) and the head at (11, 5), moving right.
  WallRecord& wall = door.items.walls[0];
  wall.sign = {'%', ' '};
  // These values have the wall open in the first tick and still be open in the second, when the
  // head enters its cell.
  wall.threshold = {0, 65535};
  wall.countdown = 0;
  PutMap(door, 'a', 12, 6);
  PlayerPede& p = door.player;
  const CellPos cells[] = {{15, 6}, {14, 6}, {13, 6}, {12, 6}, {11, 6}, {10, 6}, {10, 5}, {11, 5}};
  p.tail = 43;
  for (int i = 0; i < 8; ++i) {
    p.segments[static_cast<std::size_t>(43 + i)] = cells[i];
    PutDisplay(door, i == 7 ? '@' : 'o', cells[i].x, cells[i].y);
  }
  p.direction = DirectionCode::East;
  Tick();
  EXPECT_EQ(DisplayAt(door, 12, 6), ' ') << "the space blanks the segment's cell";
  EXPECT_EQ(Length(), 8) << "an opening wall cuts nothing";
  // The head turns down into the blank cell and goes on.
  FeedKeys("2");
  // The first tick brought the head to (12, 5), and (12, 6) is still one of the body's segments.
  // That the head may enter shows that a crash is decided by what the display plane holds, not by
  // the segment list.
  Tick();
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_EQ(Head(), (CellPos{12, 6}));
  EXPECT_EQ(DisplayAt(door, 12, 6), '@');
}

TEST_F(TickTest, AfterATickTheScreensShowTheDisplayPlane) {
  LayPede(10, 5, DirectionCode::East, 4);
  door.foodBomb.food[0] = {30, 10, 5};
  PutDisplay(door, '^', 30, 10);
  // Fills row 0, so the comparison below covers the status line along with the playfield.
  WriteStatusLine(door);
  Tick();
  EXPECT_EQ(door.foodBomb.food[0].ticksLeft, 4);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 79; ++x) {
      ASSERT_EQ(door.planes.shadow[CellIndex(x, y)], door.planes.display[CellIndex(x, y)]) << x << "," << y;
    }
  }
  // The columns are x 7 to 11: the head has gone to 11, three segments follow at 8 to 10, and the
  // tail's old cell at 7 is blank again.
  EXPECT_EQ(Row(5).substr(7, 5), " ooo@");
}

// At length 20 the bomb costs all but two segments; at 19 the key does nothing. The longer 'pede
// reaches back from x 30 to x 11, which still fits inside the box.
TEST_F(TickTest, SpaceDropsABombFromLengthTwenty) {
  struct Case {
    int length;
    int after;
  } cases[] = {{19, 19}, {20, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DrawBox(0, 1, 40, 14);
    LayPede(30, 5, DirectionCode::East, c.length);
    FeedKeys(" ");
    Tick();
    EXPECT_EQ(Length(), c.after);
  }
}

// The playfield is x 0 to 78 and y 1 to 23, so going up from row 1 leads to row 23 and not to the
// status line in row 0. The two axes wrap separately: a diagonal step from (78, 23) ends at (0,
// 1).
TEST_F(TickTest, AHeadLeavingThePlayfieldComesInOnTheOppositeEdge) {
  struct Case {
    int x, y;
    DirectionCode direction;
    CellPos to;
  } cases[] = {{78, 5, DirectionCode::East, {0, 5}},
               {0, 5, DirectionCode::West, {78, 5}},
               {5, 1, DirectionCode::North, {5, 23}},
               {5, 23, DirectionCode::South, {5, 1}},
               {78, 23, DirectionCode::SouthEast, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << static_cast<int>(c.direction));
    // Both planes are emptied, as the constructor's box would put walls on some of the edge cells
    // where the heads come in.
    door.planes.display.fill(' ');
    door.planes.map.fill(kFloor);
    door.game.roomEnd = RoomEnd::Playing;
    LayPede(c.x, c.y, c.direction, 2);
    Tick();
    EXPECT_EQ(Head(), c.to);
    EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
    EXPECT_EQ(DisplayAt(door, c.to.x, c.to.y), '@');
  }
}

}  // namespace
}  // namespace skarrow

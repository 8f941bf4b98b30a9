/*
 * Loads whole maps through LoadMap and compares what comes out: both planes, the item records, the
 * start marker and the bytes sent to each screen. The text goes in by way of LoadMapFromText,
 * which sets the room and empties the local output first, so a comparison of fake.local begins at
 * the load itself. Planes, items and player state live in the door and carry over between loads of
 * one test. Player direction, head position and previousRoom steer the start marker, so they have
 * to be set before the load.
 */
#include "world/map_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/rules.h"
#include "engine/player.h"
#include "world/map_fixture.h"

namespace skarrow {
namespace {

class MapLoaderTest : public MapFixture {};

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Cursor to the top left, inverse video, 79 blanks, attributes off; the 80th column is not
// painted.
const std::string kStatusBar = "\x1b[1;1f\x1b[7m" + std::string(79, ' ') + "\x1b[0m";

TEST_F(MapLoaderTest, LayoutCharactersFillBothPlanes) {
  ASSERT_TRUE(LoadMapFromText(
      "@DOOR CHAR=1 SIGN1=D SCORE=9\n"
      "@WALL CHAR=b SIGN1=W\n"
      "@MPEDE CHAR=v\n"
      "@TRIG CHAR=k\n"
      "#+$S .1b k v w 7 A2\n"
      "X\n"));
  // The planes differ on purpose: '+' is stored as '#' but shown as itself, and '$' is stored as
  // floor but still shown. The 'w' without an @MPEDE line and the digit 7 turn into void, while
  // the trigger 'k' and the letter 'A' keep their map cell and show a blank.
  EXPECT_EQ(MapRow(1, 21), "##   .1b k v . . A2..");
  EXPECT_EQ(ShownRow(1, 21), "#+$   DW   Q         ");  // door 2 has no line: a space
  EXPECT_EQ(MapRow(2, 3), "X..");
  EXPECT_EQ(MapRow(0), std::string(80, '.'));  // the status row is void
  EXPECT_EQ(ShownRow(0), std::string(80, ' '));

  const MonsterPede& v = *door.items.monsters[1];
  EXPECT_EQ(v.body[kMonsterHead].x, 11);
  EXPECT_EQ(v.body[kMonsterHead].y, 1);
  EXPECT_EQ(v.body[kMonsterHead].under, ' ');
  // The layout places the head alone; the segments below it in the array stay at 0,0.
  for (int i = 0; i < kMonsterHead; ++i) {
    EXPECT_EQ(v.body[static_cast<std::size_t>(i)].x, 0);
    EXPECT_EQ(v.body[static_cast<std::size_t>(i)].y, 0);
  }
  EXPECT_EQ(door.items.start.x, 3);  // direction 0 at program start: no step back
  EXPECT_EQ(door.items.start.y, 1);
}

TEST_F(MapLoaderTest, LoadSendsClearsStatusBarAndTheRoom) {
  ASSERT_TRUE(LoadMapFromText("; room\n#\n"));
  // The local screen is cleared twice: once before the header is read and once before the room is
  // drawn. Plane row 1 lands on terminal row 2 because terminal rows count from 1.
  const std::string start = "\x1b[2J\x1b[2J" + kStatusBar;
  EXPECT_EQ(fake.local.substr(0, start.size()), start);
  EXPECT_EQ(fake.local.substr(start.size()), "\x1b[2;1f#");
}

TEST_F(MapLoaderTest, TheCallerSeesTheReportsButNotTheLocalClearOrTheFlagNames) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.caller.lineFeeds = true;
  // The answer is queued first, since the load itself asks the question and reads the key.
  fake.FeedKeys("Y");
  ASSERT_TRUE(LoadMapFromText("@DOOR CHAR=0 BAD CHKFLAGS1=NOPE\n#\n"));
  const std::string reports = "-*- Unrecognized DOOR option \"BAD\"\r\n\r\nProceed with game anyway (Y/N)? ";
  EXPECT_EQ(fake.remote.substr(0, reports.size()), reports);
  EXPECT_EQ(fake.remote.find("Uknown"), std::string::npos);
  EXPECT_NE(fake.remote.find("\x1b[2J\x1b[H" + kStatusBar + "\x1b[2;1f#"), std::string::npos) << fake.remote;
  EXPECT_EQ(fake.local.substr(0, 4), "\x1b[2J");
  EXPECT_NE(fake.local.find("**Uknown flag \"NOPE\"\n"), std::string::npos);
}

// The marker moves one step against the player's direction, but only if it stays within columns 0
// to 78 and rows 1 to 23. From 10,5 going SouthEast it becomes 9,4; from 0,5 going East it would
// reach column -1, so it stays. With no direction, a marker at 79,24 is pulled in to 78,23.
TEST_F(MapLoaderTest, StartMarkerIsOneStepBehindAndStaysOnThePlayfield) {
  using enum DirectionCode;
  struct Case {
    int x, y;
    DirectionCode direction;
    int startX, startY;
  } cases[] = {
      {10, 5, East, 9, 5},  {10, 5, SouthEast, 9, 4}, {10, 5, North, 10, 6}, {0, 5, East, 0, 5},
      {78, 5, West, 78, 5}, {5, 1, South, 5, 1},      {5, 23, North, 5, 23}, {79, 24, None, 78, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << static_cast<int>(c.direction));
    const std::string map = std::string(static_cast<std::size_t>(c.y - 1), '\n') +
                            std::string(static_cast<std::size_t>(c.x), ' ') + "S\n";
    door.player.direction = c.direction;
    ASSERT_TRUE(LoadMapFromText(map));
    ASSERT_EQ(MapCell(c.x, c.y), ' ');
    EXPECT_EQ(door.items.start.x, c.startX);
    EXPECT_EQ(door.items.start.y, c.startY);
  }
}

TEST_F(MapLoaderTest, HeaderEndsAtTheFirstOtherLine) {
  // No header at all.
  ASSERT_TRUE(LoadMapFromText("##\n"));
  EXPECT_EQ(MapRow(1, 3), "##.");
  // A blank line ends the header and is row 1.
  ASSERT_TRUE(LoadMapFromText("@TRIG CHAR=k\n\n@TRIG CHAR=l\n"));
  EXPECT_NE(door.items.triggers[0], nullptr);
  EXPECT_EQ(door.items.triggers[1], nullptr);
  EXPECT_EQ(MapRow(1, 3), "...");
  // Laid out as twelve plain cells instead of being declared; 'l' keeps its cell even though no
  // such trigger exists, unlike an undeclared monster.
  EXPECT_EQ(MapRow(2, 13), "@TRIG CHAR=l.");
  // An empty file: nothing but void.
  ASSERT_TRUE(LoadMapFromText(""));
  EXPECT_EQ(MapRow(1), std::string(80, '.'));
}

TEST_F(MapLoaderTest, LongLinesAreCutAtThePlanesWidthAndNeverSpillIntoTheNextRow) {
  const std::string wide(100, '#');
  // Five layout lines must fill exactly rows 1 to 5, even though the fourth is 300 characters
  // long.
  ASSERT_TRUE(LoadMapFromText(";\n" + wide + "\n" + std::string(90, '+') + "\n# #\n" + std::string(300, '#') + "\n$\n"));
  EXPECT_EQ(MapRow(1), std::string(80, '#'));
  EXPECT_EQ(ShownRow(2), std::string(80, '+'));
  EXPECT_EQ(MapRow(3, 4), "# #.");
  EXPECT_EQ(MapRow(4), std::string(80, '#'));
  EXPECT_EQ(ShownRow(5, 2), "$ ");
  EXPECT_EQ(MapRow(6, 1), ".");
  // A header line past 240 characters keeps its rest out of the layout too.
  ASSERT_TRUE(LoadMapFromText("@TRIG CHAR=k" + std::string(300, ' ') + "X\n@TRIG CHAR=l\n#\n"));
  EXPECT_NE(door.items.triggers[1], nullptr);
  EXPECT_EQ(MapRow(1, 2), "#.");
}

TEST_F(MapLoaderTest, ShortAndMissingRowsAreVoid) {
  ASSERT_TRUE(LoadMapFromText(Repeat(std::string(79, '#') + "\n", 24) + "extra line\n"));
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(MapRow(row, 80), std::string(79, '#') + ".") << row;

  // Loaded over the full room above, so void in rows 11 to 24 shows that the planes are emptied
  // first.
  ASSERT_TRUE(LoadMapFromText(Repeat("#  #\n", 10)));
  EXPECT_EQ(MapRow(10, 5), "#  #.");
  for (int row = 11; row <= 24; ++row) {
    EXPECT_EQ(MapRow(row), std::string(80, '.')) << row;
    EXPECT_EQ(ShownRow(row), std::string(80, ' ')) << row;
  }
}

TEST_F(MapLoaderTest, TheDoorPassOpensDoorsWhoseRuleIsMet) {
  ASSERT_TRUE(LoadMapFromText(
      "@DOOR CHAR=0 SIGN1=# SIGN2=+\n"
      "@DOOR CHAR=1 SIGN1=# SCORE=50\n"
      "0 1 2\n"));
  // Door 0 has no SCORE, so its threshold is 0 and already met: it opens and shows SIGN2. Door 1
  // waits for 50 and keeps SIGN1. Opening changes the display only; the digits stay in the map
  // plane.
  EXPECT_EQ(door.items.doors[0].stage, 1);
  EXPECT_EQ(door.items.doors[1].stage, 0);
  EXPECT_EQ(ShownRow(1, 5), "+ #  ");
  EXPECT_EQ(MapRow(1, 5), "0 1 2");
}

TEST_F(MapLoaderTest, MissingMapEndsTheProgram) {
  door.game.room = 1;
  // Calls LoadMap directly, because LoadMapFromText would create the file.
  auto exit = RunToExit([&] { LoadMap(door); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 0);
  const std::string expected = "\nError 2 reading map file \"MAP1.TXT\"! Terminating Skarrowpit...\x1b[2J";
  EXPECT_EQ(fake.local.substr(0, expected.size()), expected);
  ASSERT_FALSE(fake.sleeps.empty());
  EXPECT_EQ(fake.sleeps.front(), 2000);
}

TEST_F(MapLoaderTest, DecliningTheQuestionBuildsNothing) {
  ASSERT_TRUE(LoadMapFromText("@TRIG CHAR=k\n# #\n"));
  // Taken before the second load, to show that declining leaves the old room's planes as they
  // were.
  const Plane display = door.planes.display;
  const Plane map = door.planes.map;

  fake.FeedKeys("n");
  EXPECT_FALSE(LoadMapFromText("@TRIG CHAR=l\n@DOOR CHAR=0 BAD\n$$$\n", 2));
  // Compared in full: after "No" there is no second clear, status bar or room.
  EXPECT_EQ(fake.local,
            "\x1b[2J-*- Unrecognized DOOR option \"BAD\"\n\nProceed with game anyway (Y/N)? No\n");
  EXPECT_EQ(door.planes.display, display);
  EXPECT_EQ(door.planes.map, map);
  EXPECT_EQ(door.items.triggers[1], nullptr);
  EXPECT_EQ(door.items.doors[0].threshold[0], 65535);
  EXPECT_EQ(door.mapReports.line, 0);
}

// The search goes from the player's head one step at a time in its direction, for at most 80
// steps, wrapping at the edges of columns 0 to 78 and rows 1 to 23. On a diagonal, a wrap on one
// axis cancels the step on the other: from 10,1 going NorthEast the next cell is 10,23, not 11,23.
TEST_F(MapLoaderTest, EntryThroughADoorWalksToTheFirstFloorOrDoorCell) {
  using enum DirectionCode;
  struct Case {
    const char* name;
    int headX, headY;
    DirectionCode direction;
    std::vector<std::pair<int, int>> floor;  // floor cells of an otherwise void room
    int startX, startY;
  } cases[] = {
      {"right, wrapping at column 78", 77, 5, East, {{1, 5}}, 1, 5},
      {"left, wrapping at column 0", 2, 5, West, {{70, 5}}, 70, 5},
      {"up, wrapping at row 1", 5, 2, North, {{5, 20}}, 5, 20},
      {"down, wrapping at row 23", 5, 22, South, {{5, 3}}, 5, 3},
      {"up-right over the top: the column step is undone", 10, 1, NorthEast, {{10, 23}}, 10, 23},
      {"down-right over the side: the row step is undone", 78, 8, SouthEast, {{0, 8}}, 0, 8},
      {"the first cell found wins", 10, 10, East, {{14, 10}, {12, 10}}, 12, 10},
      {"nothing within 80 steps keeps the marker", 10, 10, East, {}, 40, 12},
      {"a door digit counts", 5, 5, South, {{-5, 9}}, 5, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows(23, std::string(79, '.'));
    // Row index 11 is plane row 12. The marker's own cell becomes floor, so a case whose path
    // crosses 40,12 would stop there.
    rows[11][40] = 'S';
    for (auto [x, y] : c.floor) {
      if (x < 0) {
        // A negative column in the table asks for a door digit at that column instead of floor;
        // column 0 cannot be written this way.
        rows[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(-x)] = '3';
      } else {
        rows[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x)] = ' ';
      }
    }
    std::string map;
    for (const std::string& row : rows) map += row + "\n";
    door.game.previousRoom = 1;
    door.player.Head() = {static_cast<int16_t>(c.headX), static_cast<int16_t>(c.headY)};
    door.player.direction = c.direction;
    ASSERT_TRUE(LoadMapFromText(map, 2));
    // The map has no DIR, so the direction comes from the player and not from the North default.
    EXPECT_EQ(door.items.start.direction, c.direction);
    if (c.floor.empty()) {  // the marker, one step back in the 'pede's direction
      const Step back = DirectionStep(c.direction);
      EXPECT_EQ(door.items.start.x, c.startX - back.dx);
      EXPECT_EQ(door.items.start.y, c.startY - back.dy);
    } else {
      EXPECT_EQ(door.items.start.x, c.startX);
      EXPECT_EQ(door.items.start.y, c.startY);
    }
  }
}

TEST_F(MapLoaderTest, MapLineFollowsTheLineBeingHandled) {
  // A platform that notes the map line of every local text.
  struct Recording : FakePlatform {
    Door* door = nullptr;
    std::vector<std::pair<int, std::string>> texts;
    void WriteLocal(std::string_view bytes) override {
      texts.emplace_back(door->mapReports.line, std::string(bytes));
      FakePlatform::WriteLocal(bytes);
    }
  } recording;
  Door d{recording};
  // WriteLocal follows this pointer, so it has to be set before anything is written locally.
  recording.door = &d;
  StartClock(d);
  recording.AddFile("MAP1.TXT",
                    "; line 1\n"
                    "@TRIG CHAR=k MSG=2 BOGUS=1\n"
                    "message one\n"
                    "message two\n"
                    "@WALL CHAR=a FOO=1\n"
                    "@START SETFLAGS1=NOPE\n"
                    "#\n");
  recording.FeedKeys("Y");
  ASSERT_TRUE(LoadMap(d));
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "\x1b[2J"},
      {2, "-*- Unrecognized TRIG option \"BOGUS=1\"\n"},
      {5, "-*- Unrecognized WALL option \"FOO=1\"\n"},
      {6, "**Uknown flag \"NOPE\"\n"},
      {0, "\nProceed with game anyway (Y/N)? "},
  };
  ASSERT_GE(recording.texts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(recording.texts[i], expected[i]) << i;
  EXPECT_EQ(d.items.triggers[0]->message, "message two");
  EXPECT_EQ(d.mapReports.line, 0);
}

TEST_F(MapLoaderTest, ANewMapLeavesNothingOfTheLastRoom) {
  DefineFlags({"GATE"});
  // Gives each kind of record a value that differs from its default, so leftovers would show after
  // the second load.
  ASSERT_TRUE(LoadMapFromText(
      "@WALL CHAR=a CHKFLAGS1=GATE SIGN1=#\n@DOOR CHAR=0 DEST=5 SCORE=3\n@TRIG CHAR=k\n@EVENT\n@MPEDE CHAR=u\n"
      "@START FREQ=9 DIR=W\nu S\n"));
  ASSERT_NE(door.items.monsters[0], nullptr);
  ASSERT_TRUE(LoadMapFromText("#\n", 2));
  EXPECT_EQ(door.items.walls[0].check[0].mustSet, 0u);
  EXPECT_EQ(door.items.walls[0].sign[0], ' ');
  // 65535 and a countdown of -1 mark a wall that no line has named; a named one without SCORE has
  // threshold 0.
  EXPECT_EQ(door.items.walls[0].threshold[0], 65535);
  EXPECT_EQ(door.items.walls[0].countdown, -1);
  EXPECT_EQ(door.items.doors[0].dest, 0);
  EXPECT_EQ(door.items.triggers[0], nullptr);
  EXPECT_EQ(door.items.monsters[0], nullptr);
  EXPECT_EQ(door.items.eventCount, 0);
  EXPECT_EQ(door.items.events[0], nullptr);
  EXPECT_EQ(door.items.food.frequency, 0);
  EXPECT_EQ(door.items.start.direction, DirectionCode::North);
  EXPECT_EQ(door.items.start.x, 2);  // kept: the new map has no marker
  EXPECT_EQ(door.items.start.y, 1);
}

TEST(LayoutRuleTest, DigitsFiveToNineAndUndeclaredMonstersAreVoid) {
  RoomItems items;
  for (char c : std::string("56789uvwxyz.")) {
    SCOPED_TRACE(c);
    const LayoutCell cell = LayoutRule(items, static_cast<uint8_t>(c));
    EXPECT_EQ(cell.map, kVoid);
    EXPECT_EQ(cell.display, ' ');
    EXPECT_EQ(cell.monster, -1);
  }
  // Slots count from 'u', so 'z' is slot 5; filling it is what turns the same letter from void
  // into a monster.
  items.monsters[5] = std::make_unique<MonsterPede>();
  EXPECT_EQ(LayoutRule(items, 'z').monster, 5);
  EXPECT_EQ(LayoutRule(items, 'z').display, 'Q');
  EXPECT_EQ(MeaningOf('4'), MapMeaning::Door);
  EXPECT_EQ(MeaningOf('5'), MapMeaning::Mark);
  // The byte value 6, not the digit '6', which is a Mark like '5'.
  EXPECT_EQ(MeaningOf(6), MapMeaning::TrailMark);
  EXPECT_EQ(MeaningOf('j'), MapMeaning::Wall);
  EXPECT_EQ(MeaningOf('k'), MapMeaning::Trigger);
  EXPECT_EQ(MeaningOf('u'), MapMeaning::Monster);
  EXPECT_EQ(MeaningOf(0), MapMeaning::Void);
}

}  // namespace
}  // namespace skarrow

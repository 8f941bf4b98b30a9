/*
 * Loads thousands of damaged maps and checks the limits that must hold afterwards. Mutate makes
 * random edits to one of the seed texts, and the fixture stores the result and runs the loader on
 * it. The checks then go over the planes, the start position and the items, looking for
 * coordinates, counts or cell values out of range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "world/map_fixture.h"

namespace skarrow {
namespace {

// Seed maps that use every item kind and option.
const char* const kSeeds[] = {
    "; seed one\n"
    "@START DIR=E FREQ=5 DMIN=10 DMAX=40 SETFLAGS1=GATE|^KEY\n"
    "@DOOR CHAR=0 DEST=2 SIGN1=# SIGN2=  SCORE=10 CHKFLAGS1=GATE|!KEY\n"
    "@DOOR CHAR=1 DEST=0 STAGE=2 SCORE2=0\n"
    "@WALL CHAR=a SIGN1=# SIGN2=+ DELAY=5 DELAY2=3 INITDELAY=2 SCORE2=0 CHKFLAGS2=~KEY\n"
    "@TRIG CHAR=k PLYR=Y CRTR=N MSGLOC=40,12 MSGDELAY=3 SETFLAGS1=^GATE MSG=2\n"
    "first message line\n"
    "A message of the trigger\n"
    "@MPEDE CHAR=u DIR=SW LEN=6 BITE=Y SHROOMS=N RANDNAV=3 MINLEN=2 SCORE=0 SCORE2=100\n"
    "@EVENT DELAY=20 FREQ=0 MSGLOC=10,5 MSG=1 SCORE2=0\n"
    "Event text\n"
    "###############################\n"
    "#S    0   a   k    u   $   + 1#\n"
    "#  ......  bcd  lmn  vw  56789#\n"
    "###############################\n",
    "@mpede char=z dir=ne len=9\n@trig char=t msg=0\n@wall char=j\n"
    "z                                                                              Z\n"
    "tttt jjjj 4444 S\n",
    ("@EVENT\n@EVENT\n@EVENT\n@EVENT\n@EVENT\n@EVENT\n@BOGUS\n@DOOR CHAR=3 NONSENSE\n"
     "0123456789abcdefghijklmnopqrstuvwxyz#+$S .\n"),
};

// Each entry begins with a space or a tab, which keeps it apart from the word it is appended to.
const char* const kGarbageOptions[] = {
    " CHAR=", " CHAR=-99999999999", " MSG=999999", " MSG=-5", " MSGLOC=", " MSGLOC=99,-99",
    " MSGLOC=1", " SIGN1=", " SIGN2=", " LEN=", " LEN=-3", " DIR=", " DIR=Q", " STAGE=",
    " SCORE=99999999999999999999", " CHKFLAGS1=|||", " SETFLAGS1=^", " SETFLAGS1=!|~|^",
    " DELAY=-32768", " INITDELAY=-2", " FREQ=-1", "\t", " =", " @DOOR", " CHAR=u CHAR=k",
};

// Takes the text by value, so the seeds stay whole for later rounds. One to eight edits are made,
// each on the result of the one before.
std::string Mutate(std::string text, std::mt19937& rng) {
  // Gives an index below n. For n = 0 the divisor is raised to 1 and the result is 0, which avoids
  // a division by zero.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
  const int rounds = 1 + static_cast<int>(rng() % 8);
  for (int r = 0; r < rounds; ++r) {
    switch (rng() % 7) {
      case 0:  // flip a byte
        if (!text.empty()) text[pick(text.size())] = static_cast<char>(rng() & 0xFF);
        break;
      case 1:  // truncate somewhere
        // The added one lets the cut fall at the very end, which leaves the text as it was.
        text.resize(pick(text.size() + 1));
        break;
      case 2:  // a huge line
        // Adds 200 to 999 copies of one printable character, enough to pass the width of a row in
        // every case.
        text.insert(pick(text.size() + 1), std::string(200 + pick(800), static_cast<char>('!' + pick(90))));
        break;
      case 3: {  // binary bytes
        std::string bytes;
        for (std::size_t i = pick(40); i > 0; --i) bytes.push_back(static_cast<char>(rng() & 0xFF));
        text.insert(pick(text.size() + 1), bytes);
        break;
      }
      case 4: {  // a garbage option at the end of some line
        // The search starts at a random place. Without a line feed after it, the option goes to
        // the end of the text.
        const std::size_t end = text.find('\n', pick(text.size() + 1));
        const std::string option = kGarbageOptions[pick(std::size(kGarbageOptions))];
        text.insert(end == std::string::npos ? text.size() : end, option);
        break;
      }
      case 5:  // drop a line feed, joining two lines
        if (const std::size_t at = text.find('\n', pick(text.size() + 1)); at != std::string::npos) text.erase(at, 1);
        break;
      default:  // many short lines
        text.insert(pick(text.size() + 1), std::string(pick(40), '\n'));
        break;
    }
  }
  return text;
}

class MapFuzzTest : public MapFixture {};

TEST_F(MapFuzzTest, DamagedMapsNeverReachOutsideThePlanes) {
  DefineFlags({"GATE", "KEY"});
  // The fixed seed makes every run produce the same maps, so a round number in a failure message
  // can be reproduced.
  std::mt19937 rng(20240611u);
  for (int round = 0; round < 10000; ++round) {
    const std::string text = Mutate(kSeeds[round % std::size(kSeeds)], rng);
    SCOPED_TRACE(testing::Message() << "round " << round);
    fake.keys.clear();
    // Answers the question whether to proceed, which comes up when the header had something to
    // report. Without it the load could not be expected to return true.
    fake.FeedKeys("Y");
    fake.sleeps.clear();
    // Where the 'pede comes from varies too: through a door, or at the start.
    door.game.previousRoom = static_cast<int16_t>(rng() % 3);
    door.player.direction = static_cast<DirectionCode>(rng() % 10);
    // Covers the full 80 by 25 plane, including row 0, row 24 and column 79, which lie outside the
    // playfield.
    door.player.Head() = {static_cast<int16_t>(rng() % 80), static_cast<int16_t>(rng() % 25)};
    ASSERT_TRUE(LoadMapFromText(text, 1 + round % 3));

    // Void is 0 in the map plane only; a shown cell must hold a character.
    EXPECT_EQ(std::count(door.planes.display.begin(), door.planes.display.end(), 0), 0);
    for (int x = 0; x < kColumns; ++x) ASSERT_EQ(MapCell(x, 0), kVoid);
    // These digits may occur in the text, but the layout rule turns them into void.
    for (uint8_t value : door.planes.map) ASSERT_FALSE(value >= '5' && value <= '9');
    const RoomStart& start = door.items.start;
    EXPECT_TRUE(InPlane(start.x, start.y)) << start.x << "," << start.y;
    // The third seed has six event lines, one more than the limit.
    EXPECT_LE(door.items.eventCount, 5);
    for (const auto& monster : door.items.monsters) {
      // Slots without a header line of their own are null.
      if (!monster) continue;
      EXPECT_GE(monster->first, 1);
      EXPECT_LE(monster->first, kMonsterHead);
      for (const MonsterSegment& s : monster->body) EXPECT_TRUE(InPlane(s.x, s.y));
    }
    for (const auto& trigger : door.items.triggers) {
      if (!trigger) continue;
      EXPECT_LE(trigger->message.size(), kMessageLimit);
      EXPECT_LT(trigger->msgColumn, kColumns);
      EXPECT_LT(trigger->msgRow, kRows);
    }
    // The line number is back at 0 after loading, and no pause was made on the way.
    EXPECT_EQ(door.mapReports.line, 0);
    EXPECT_TRUE(fake.sleeps.empty());
  }
}

}  // namespace
}  // namespace skarrow

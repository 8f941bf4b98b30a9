/*
 * Checks how the header lines of a map turn into fields of doors, walls, triggers, monsters,
 * events and room settings. The main table pairs header text with a function that inspects the
 * door after the load; one test runs through it with a single door, so each load has to reset the
 * records of the one before. The other tests cover reports and the question they lead to, start
 * flags that persist in gameFlags, and the word and number readers below the options. A load that
 * reports an unknown option needs a key queued beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/number_text.h"
#include "world/map_fixture.h"

namespace skarrow {
namespace {

class MapOptionsTest : public MapFixture {
 protected:
  // Both names have to be known before a load, otherwise conditions that use them would be
  // reported as unknown flags.
  void SetUp() override { DefineFlags({"GATE", "KEY"}); }
};

// The name at index n owns bit n + 1, so GATE at index 0 is bit 1. Bit 0 is left for names that
// are not defined.
constexpr FlagSet kGate = 1u << 1;
constexpr FlagSet kKey = 1u << 2;

// These lookups do no range check: doors take 0 to 4, walls 'a' to 'j', triggers 'k' to 't' and
// monsters 'u' to 'z'. The pointer versions return null for a letter that was not declared.
const DoorRecord& DoorOf(const Door& d, int n) { return d.items.doors[static_cast<std::size_t>(n)]; }
const WallRecord& WallOf(const Door& d, char c) { return d.items.walls[static_cast<std::size_t>(c - 'a')]; }
const TriggerRecord* TrigOf(const Door& d, char c) { return d.items.triggers[static_cast<std::size_t>(c - 'k')].get(); }
const MonsterPede* PedeOf(const Door& d, char c) { return d.items.monsters[static_cast<std::size_t>(c - 'u')].get(); }
const EventRecord* EventOf(const Door& d, int n) { return d.items.events[static_cast<std::size_t>(n)].get(); }

// Naming a door sets its first threshold to 0 unless SCORE says otherwise, so an untouched 65535
// together with dest 0 means that no line reached a record. The cases using this also expect no
// report: a line whose CHAR is out of range or not the first option is skipped silently.
bool NoDoorNamed(const Door& d) {
  for (const DoorRecord& r : d.items.doors) {
    if (r.dest != 0 || r.threshold[0] != 65535) return false;
  }
  return true;
}
// A named wall gets a countdown of 0 or more, so -1 remains only where no line named the wall.
bool NoWallNamed(const Door& d) {
  for (const WallRecord& r : d.items.walls) {
    if (r.countdown != -1 || r.threshold[0] != 65535) return false;
  }
  return true;
}
// Triggers and monsters exist only once declared, so a null slot is proof enough here and in
// NoMonster.
bool NoTrigger(const Door& d) {
  for (const auto& r : d.items.triggers) {
    if (r) return false;
  }
  return true;
}
bool NoMonster(const Door& d) {
  for (const auto& r : d.items.monsters) {
    if (r) return false;
  }
  return true;
}

// The check is a plain function pointer, so its lambda can capture nothing and sees the door only
// through its argument.
struct OptionCase {
  const char* header;  // the lines before the layout
  void (*check)(const Door& d);
};

// Every case loads its header followed by a one-line layout; none of them is
// an error, so no question is asked.
const OptionCase kOptionCases[] = {
    // Doors. The loader's door pass runs after the layout, so thresholds are
    // chosen to keep stages where the options put them unless noted.
    {"@DOOR CHAR=2 DEST=3 STAGE=2 SCORE=50 SCORE2=70 SIGN1=# SIGN2=+ DELAY=4 DELAY2=5",
     [](const Door& d) {
       const DoorRecord& r = DoorOf(d, 2);
       EXPECT_EQ(r.dest, 3);
       // STAGE counts from 1 in the map and from 0 in the record, so 2 is stored as 1.
       EXPECT_EQ(r.stage, 1);
       EXPECT_EQ(r.threshold[0], 50);
       EXPECT_EQ(r.threshold[1], 70);
       EXPECT_EQ(r.sign[0], '#');
       EXPECT_EQ(r.sign[1], '+');
     }},
    {"@door char=2 dest=3 sign1=# score=9",
     [](const Door& d) {
       // Item names and keys match in either case.
       EXPECT_EQ(DoorOf(d, 2).dest, 3);
       EXPECT_EQ(DoorOf(d, 2).sign[0], '#');
       EXPECT_EQ(DoorOf(d, 2).threshold[0], 9);
     }},
    {"@DOOR CHAR=4 DEST=7 SCORE=1", [](const Door& d) { EXPECT_EQ(DoorOf(d, 4).dest, 7); }},
    {"@DOOR CHAR=5 DEST=9", [](const Door& d) { EXPECT_TRUE(NoDoorNamed(d)); }},
    {"@DOOR CHAR=-1 DEST=9", [](const Door& d) { EXPECT_TRUE(NoDoorNamed(d)); }},
    {"@DOOR CHAR=300 DEST=9", [](const Door& d) { EXPECT_TRUE(NoDoorNamed(d)); }},
    {"@DOOR DEST=9 CHAR=1", [](const Door& d) { EXPECT_TRUE(NoDoorNamed(d)); }},
    {"@DOOR CHAR=0 DEST=258 SCORE=-1",
     [](const Door& d) {
       // 258 is 256 + 2, so 2 is left.
       EXPECT_EQ(DoorOf(d, 0).dest, 2);  // the low 8 bits
       // -1 kept in 16 bits is 65535, the same value an unnamed door has.
       EXPECT_EQ(DoorOf(d, 0).threshold[0], 65535);
     }},
    {"@DOOR CHAR=1 SCORE=9 SIGN1= SIGN2=ab",
     [](const Door& d) {
       // An empty sign becomes a space, and a longer one is cut to its first character.
       EXPECT_EQ(DoorOf(d, 1).sign[0], ' ');
       EXPECT_EQ(DoorOf(d, 1).sign[1], 'a');
     }},
    {"@DOOR CHAR=0 SCORE=9 CHKFLAGS1=GATE|!KEY CHKFLAGS2=^GATE|~GATE",
     [](const Door& d) {
       // '|' separates the names. A bare name must be set; '!' and '~' both mean that it must be
       // clear.
       EXPECT_EQ(DoorOf(d, 0).check[0].mustSet, kGate);
       EXPECT_EQ(DoorOf(d, 0).check[0].mustClear, kKey);
       EXPECT_EQ(DoorOf(d, 0).check[1].mustSet, 0u);  // '^' has no meaning in a condition
       EXPECT_EQ(DoorOf(d, 0).check[1].mustClear, kGate);
     }},
    {"@DOOR CHAR=1 SCORE=40 DEST=4 SIGN2=x\n@DOOR CHAR=1 SIGN1=# SCORE2=77",
     [](const Door& d) {
       // A second line for the same door works on the existing record: DEST and SIGN2 survive from
       // the first line, but the first threshold starts again from 0 because this line has no
       // SCORE.
       const DoorRecord& r = DoorOf(d, 1);
       EXPECT_EQ(r.threshold[0], 0);  // set again by the second line
       EXPECT_EQ(r.threshold[1], 77);
       EXPECT_EQ(r.dest, 4);
       EXPECT_EQ(r.sign[0], '#');
       EXPECT_EQ(r.sign[1], 'x');
     }},
    // Walls.
    {"@WALL CHAR=c DELAY=5",
     [](const Door& d) {
       const WallRecord& r = WallOf(d, 'c');
       EXPECT_EQ(r.stage, 0);
       EXPECT_EQ(r.sign[0], ' ');
       EXPECT_EQ(r.sign[1], ' ');
       // The defaults of a named wall: the first threshold is met from the start, while the second
       // sits at the 16-bit maximum.
       EXPECT_EQ(r.threshold[0], 0);
       EXPECT_EQ(r.threshold[1], 65535);
       EXPECT_EQ(r.delay[0], 5);
       EXPECT_EQ(r.delay[1], 0);
       // Without INITDELAY the countdown starts from the delay of the current stage, here stage 0
       // and DELAY.
       EXPECT_EQ(r.countdown, 5);
     }},
    {"@WALL CHAR=a STAGE=2 DELAY2=7",
     [](const Door& d) {
       EXPECT_EQ(WallOf(d, 'a').stage, 1);
       // The wall starts in stage 1, so the countdown comes from DELAY2.
       EXPECT_EQ(WallOf(d, 'a').countdown, 7);
     }},
    {"@WALL CHAR=a STAGE=1 DELAY=4", [](const Door& d) { EXPECT_EQ(WallOf(d, 'a').stage, 0); }},
    {"@WALL CHAR=a STAGE=", [](const Door& d) { EXPECT_EQ(WallOf(d, 'a').stage, 1); }},
    {"@WALL CHAR=b INITDELAY=3 DELAY=10", [](const Door& d) { EXPECT_EQ(WallOf(d, 'b').countdown, 3); }},
    {"@WALL CHAR=j SIGN1=% SIGN2=& SCORE=4 SCORE2=6 CHKFLAGS1=KEY CHKFLAGS2=!GATE",
     [](const Door& d) {
       // 'j' is the last wall letter, slot 9.
       const WallRecord& r = WallOf(d, 'j');
       EXPECT_EQ(r.sign[0], '%');
       EXPECT_EQ(r.sign[1], '&');
       EXPECT_EQ(r.threshold[0], 4);
       EXPECT_EQ(r.threshold[1], 6);
       EXPECT_EQ(r.check[0].mustSet, kKey);
       EXPECT_EQ(r.check[1].mustClear, kGate);
     }},
    // Each key is taken whole, "=" included: a second-stage key written before
    // its first-stage twin is never read as the first-stage key.
    {"@WALL CHAR=e SCORE2=6 SCORE=4 DELAY2=7 DELAY=3 SIGN2=+ SIGN1=# CHKFLAGS2=GATE CHKFLAGS1=KEY STAGE=2",
     [](const Door& d) {
       const WallRecord& r = WallOf(d, 'e');
       EXPECT_EQ(r.threshold[0], 4);
       EXPECT_EQ(r.threshold[1], 6);
       EXPECT_EQ(r.delay[0], 3);
       EXPECT_EQ(r.delay[1], 7);
       // STAGE is the last key on the line and still selects DELAY2, so the countdown is settled
       // after the whole line has been read.
       EXPECT_EQ(r.countdown, 7);
       EXPECT_EQ(r.sign[0], '#');
       EXPECT_EQ(r.sign[1], '+');
       EXPECT_EQ(r.check[0].mustSet, kKey);
       EXPECT_EQ(r.check[1].mustSet, kGate);
     }},
    // A negative delay is no delay; a negative INITDELAY counts as not given.
    {"@WALL CHAR=a DELAY=-4 DELAY2=-1", [](const Door& d) {
       EXPECT_EQ(WallOf(d, 'a').delay[0], 0);
       EXPECT_EQ(WallOf(d, 'a').delay[1], 0);
       EXPECT_EQ(WallOf(d, 'a').countdown, 0);
     }},
    {"@WALL CHAR=a INITDELAY=-9 DELAY=6", [](const Door& d) { EXPECT_EQ(WallOf(d, 'a').countdown, 6); }},
    {"@WALL CHAR=k DELAY=3\n@WALL CHAR=A DELAY=3", [](const Door& d) { EXPECT_TRUE(NoWallNamed(d)); }},
    // Triggers.
    {"@TRIG CHAR=k",
     [](const Door& d) {
       const TriggerRecord* t = TrigOf(d, 'k');
       ASSERT_NE(t, nullptr);
       // Unless PLYR or CRTR says no, both the player and creatures set a trigger off.
       EXPECT_TRUE(t->byPlayer);
       EXPECT_TRUE(t->byCreature);
       EXPECT_EQ(t->stage, 0);
       EXPECT_EQ(t->threshold[0], 0);
       EXPECT_EQ(t->threshold[1], 65535);
       EXPECT_EQ(t->message, "");
       EXPECT_EQ(t->msgDelay, 0);
       EXPECT_EQ(t->msgColumn, 0);
       EXPECT_EQ(t->msgRow, 0);
     }},
    {"@TRIG CHAR=t PLYR=N CRTR=y SCORE=3 SCORE2=4 DELAY=1 DELAY2=2 CHKFLAGS1=GATE SETFLAGS1=KEY|!GATE|^KEY",
     [](const Door& d) {
       const TriggerRecord* t = TrigOf(d, 't');
       ASSERT_NE(t, nullptr);
       EXPECT_FALSE(t->byPlayer);
       EXPECT_TRUE(t->byCreature);
       EXPECT_EQ(t->threshold[0], 3);
       EXPECT_EQ(t->threshold[1], 4);
       EXPECT_EQ(t->check.mustSet, kGate);
       // In a change a bare name sets, '!' clears and '^' toggles. The three masks are kept apart,
       // so KEY can stand in both set and toggle.
       EXPECT_EQ(t->change.set, kKey);
       EXPECT_EQ(t->change.clear, kGate);
       EXPECT_EQ(t->change.toggle, kKey);
     }},
    {"@TRIG CHAR=j\n@TRIG CHAR=u\n@TRIG CHAR=K\n@TRIG CHAR=", [](const Door& d) { EXPECT_TRUE(NoTrigger(d)); }},
    {"@TRIG CHAR=k MSG=2 MSGDELAY=4\nfirst line\nsecond line",
     [](const Door& d) {
       ASSERT_NE(TrigOf(d, 'k'), nullptr);
       // MSG=2 takes the next two lines as text. Each replaces the one before, so the last is
       // kept.
       EXPECT_EQ(TrigOf(d, 'k')->message, "second line");
       EXPECT_EQ(TrigOf(d, 'k')->msgDelay, 4);
     }},
    {"@TRIG CHAR=k MSG=0 MSGDELAY=4\n@TRIG CHAR=l",
     [](const Door& d) {
       ASSERT_NE(TrigOf(d, 'k'), nullptr);
       // MSG=0 takes no line at all and leaves the text empty.
       EXPECT_EQ(TrigOf(d, 'k')->message, "");
       EXPECT_NE(TrigOf(d, 'l'), nullptr);  // the next line stayed a header line
     }},
    {"@TRIG CHAR=k MSG=1\n"
     "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890\n"
     "@TRIG CHAR=l",
     [](const Door& d) {
       ASSERT_NE(TrigOf(d, 'k'), nullptr);
       // The line has 90 characters and 79 of them are kept.
       EXPECT_EQ(TrigOf(d, 'k')->message,
                 "1234567890123456789012345678901234567890123456789012345678901234567890123456789");
       EXPECT_NE(TrigOf(d, 'l'), nullptr);  // the rest of the long line is not a line
     }},
    {"@TRIG CHAR=k MSGLOC=5,10", [](const Door& d) {
       // The column comes first, then the row. This case and the next swap the one-digit and
       // two-digit numbers, so neither part depends on a fixed width.
       EXPECT_EQ(TrigOf(d, 'k')->msgColumn, 5);
       EXPECT_EQ(TrigOf(d, 'k')->msgRow, 10);
     }},
    {"@TRIG CHAR=k MSGLOC=12,5", [](const Door& d) {
       EXPECT_EQ(TrigOf(d, 'k')->msgColumn, 12);
       EXPECT_EQ(TrigOf(d, 'k')->msgRow, 5);
     }},
    {"@TRIG CHAR=k MSGLOC=99/99", [](const Door& d) {
       // A separator other than a comma works too, and values past the screen are held at column
       // 79 and row 24.
       EXPECT_EQ(TrigOf(d, 'k')->msgColumn, 79);
       EXPECT_EQ(TrigOf(d, 'k')->msgRow, 24);
     }},
    {"@TRIG CHAR=k PLYR=N MSG=0\n@TRIG CHAR=k SCORE=5",
     [](const Door& d) {
       // Unlike a door, a trigger named twice starts afresh: PLYR=N from the first line is gone.
       EXPECT_TRUE(TrigOf(d, 'k')->byPlayer);  // a new record replaced the first
       EXPECT_EQ(TrigOf(d, 'k')->threshold[0], 5);
     }},
    // Monster 'pedes.
    {"@MPEDE CHAR=u",
     [](const Door& d) {
       const MonsterPede* m = PedeOf(d, 'u');
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->direction, DirectionCode::North);
       // The body fills the array from its end, so a longer 'pede has a lower first index: 11 -
       // LEN, which gives 6 for LEN=5 and 2 for LEN=9. LEN=1 and LEN=10 fall outside the range and
       // leave 9, the index for length 2.
       EXPECT_EQ(m->first, 9);
       EXPECT_TRUE(m->eatsFood);
       EXPECT_FALSE(m->bites);
       EXPECT_EQ(m->wander, 0);
       EXPECT_EQ(m->minLength, 2);
       EXPECT_EQ(m->threshold, 0);
       EXPECT_EQ(m->reward, 0);
     }},
    {"@MPEDE CHAR=z DIR=sw SHROOMS=n BITE=y RANDNAV=4 MINLEN=3 SCORE=10 SCORE2=250 CHKFLAGS1=!KEY SETFLAGS1=^GATE",
     [](const Door& d) {
       const MonsterPede* m = PedeOf(d, 'z');
       ASSERT_NE(m, nullptr);
       EXPECT_EQ(m->direction, DirectionCode::SouthWest);
       EXPECT_FALSE(m->eatsFood);
       EXPECT_TRUE(m->bites);
       EXPECT_EQ(m->wander, 4);
       EXPECT_EQ(m->minLength, 3);
       EXPECT_EQ(m->threshold, 10);
       // For a monster SCORE2 is the reward and not a second threshold, so this record has just
       // one threshold.
       EXPECT_EQ(m->reward, 250);
       EXPECT_EQ(m->check.mustClear, kKey);
       EXPECT_EQ(m->change.toggle, kGate);
     }},
    {"@MPEDE CHAR=u BITE=Y", [](const Door& d) { EXPECT_TRUE(PedeOf(d, 'u')->bites); }},
    {"@MPEDE CHAR=u BITE=n", [](const Door& d) { EXPECT_FALSE(PedeOf(d, 'u')->bites); }},
    {"@MPEDE CHAR=u LEN=1", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->first, 9); }},
    {"@MPEDE CHAR=u LEN=9", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->first, 2); }},
    {"@MPEDE CHAR=u LEN=10", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->first, 9); }},
    {"@MPEDE CHAR=u LEN=5", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->first, 6); }},
    {"@MPEDE CHAR=u DIR=NORTHEAST", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->direction, DirectionCode::North); }},
    {"@MPEDE CHAR=u DIR=NE", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->direction, DirectionCode::NorthEast); }},
    {"@MPEDE CHAR=u DIR=WEST", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->direction, DirectionCode::West); }},
    // A word that names no direction leaves the direction as it was.
    {"@MPEDE CHAR=u DIR=6", [](const Door& d) { EXPECT_EQ(PedeOf(d, 'u')->direction, DirectionCode::North); }},
    {"@MPEDE CHAR=t\n@MPEDE CHAR={\n@MPEDE CHAR=U", [](const Door& d) { EXPECT_TRUE(NoMonster(d)); }},
    {"@MPEDE CHAR=v BITE=Y\n@MPEDE CHAR=v", [](const Door& d) { EXPECT_FALSE(PedeOf(d, 'v')->bites); }},
    // Events.
    {"@EVENT",
     [](const Door& d) {
       ASSERT_EQ(d.items.eventCount, 1);
       const EventRecord* e = EventOf(d, 0);
       EXPECT_EQ(e->threshold[0], 0);
       EXPECT_EQ(e->threshold[1], 65535);
       // -1 stands for no FREQ given, which keeps it apart from an explicit FREQ=0 in the next
       // case.
       EXPECT_EQ(e->foodFrequency, -1);
       EXPECT_EQ(e->delay, 0);
       EXPECT_EQ(e->countdown, 0);
       EXPECT_EQ(e->message, "");
     }},
    {"@EVENT DELAY=3 FREQ=0 SCORE=2 SCORE2=8 MSGDELAY=6 MSGLOC=40,12 CHKFLAGS1=GATE SETFLAGS1=!GATE MSG=1\nHello\n"
     "@EVENT DELAY=-1",
     [](const Door& d) {
       // The message takes only the line "Hello", so the @EVENT after it is read as a header line
       // again.
       ASSERT_EQ(d.items.eventCount, 2);
       const EventRecord* e = EventOf(d, 0);
       EXPECT_EQ(e->delay, 3);
       // An event's countdown starts at its DELAY.
       EXPECT_EQ(e->countdown, 3);
       EXPECT_EQ(e->foodFrequency, 0);
       EXPECT_EQ(e->threshold[0], 2);
       EXPECT_EQ(e->threshold[1], 8);
       EXPECT_EQ(e->msgDelay, 6);
       EXPECT_EQ(e->msgColumn, 40);
       EXPECT_EQ(e->msgRow, 12);
       EXPECT_EQ(e->check.mustSet, kGate);
       EXPECT_EQ(e->change.clear, kGate);
       EXPECT_EQ(e->message, "Hello");
       EXPECT_EQ(EventOf(d, 1)->countdown, 255);  // an 8-bit field keeps the low bits
     }},
    {"@EVENT MSGLOC=7", [](const Door& d) {
       EXPECT_EQ(EventOf(d, 0)->msgColumn, 7);
       // With the second number missing, the row is 0.
       EXPECT_EQ(EventOf(d, 0)->msgRow, 0);
     }},
    // Room settings.
    {";nothing but a comment",
     [](const Door& d) {
       // These values hold when a map has no @START line; being loaded after other cases, they
       // also show that room settings are reset.
       EXPECT_EQ(d.items.food.frequency, 0);
       EXPECT_EQ(d.items.food.minLife, 1);
       EXPECT_EQ(d.items.food.maxLife, 1);
       EXPECT_EQ(d.items.start.direction, DirectionCode::North);
     }},
    {"@START FREQ=7 DMIN=3 DMAX=9 DIR=E\n@start dir=s",
     [](const Door& d) {
       // Two @START lines add up: the second changes the direction and leaves the food settings of
       // the first.
       EXPECT_EQ(d.items.food.frequency, 7);
       EXPECT_EQ(d.items.food.minLife, 3);
       EXPECT_EQ(d.items.food.maxLife, 9);
       EXPECT_EQ(d.items.start.direction, DirectionCode::South);
     }},
};

TEST_F(MapOptionsTest, EachOptionFillsItsField) {
  for (const OptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.header);
    // The added line break ends the last header or message line, and "#" is the layout that closes
    // the header.
    ASSERT_TRUE(LoadMapFromText(std::string(c.header) + "\n#\n"));
    EXPECT_EQ(fake.local.find("-*-"), std::string::npos) << fake.local;
    EXPECT_EQ(fake.local.find("Proceed"), std::string::npos);
    // A failed ASSERT inside a check leaves only that check, so the remaining cases still run.
    c.check(door);
  }
}

// Options are looked up per item, so PLYR is unknown to @EVENT although @TRIG takes it. CHAR
// counts only as the first option, a key without '=' is unknown, and only spaces separate options:
// a tab stays part of the word and of the report.
TEST_F(MapOptionsTest, UnknownOptionsAreReportedOneByOneThenOneQuestion) {
  struct Case {
    const char* line;
    const char* messages;
  } cases[] = {
      {"@DOOR CHAR=1 OPEN=1 CHAR=2", "-*- Unrecognized DOOR option \"OPEN=1\"\n-*- Unrecognized DOOR option \"CHAR=2\"\n"},
      {"@TRIG CHAR=k Msg", "-*- Unrecognized TRIG option \"Msg\"\n"},
      {"@WALL CHAR=a DIR=N", "-*- Unrecognized WALL option \"DIR=N\"\n"},
      {"@MPEDE CHAR=u \tBITE=Y", "-*- Unrecognized MPEDE option \"\tBITE=Y\"\n"},
      {"@EVENT PLYR=N", "-*- Unrecognized EVENT option \"PLYR=N\"\n"},
      {"@START DEST=3", "-*- Unrecognized START option \"DEST=3\"\n"},
      {"@Bogus CHAR=1", "-*- Unrecognized item \"@Bogus\" in map \"MAP1.TXT\"\n"},
      {"@", "-*- Unrecognized item \"@\" in map \"MAP1.TXT\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // One key is enough for each load, since the question comes once after all reports, even for
    // the first case with its two messages.
    fake.FeedKeys("Y");
    ASSERT_TRUE(LoadMapFromText(std::string(c.line) + "\n#\n"));
    // The key is echoed as the whole word "Yes", and only then does the second clear begin the
    // drawing.
    const std::string expected =
        std::string("\x1b[2J") + c.messages + "\nProceed with game anyway (Y/N)? Yes\n\x1b[2J";
    EXPECT_EQ(fake.local.substr(0, expected.size()), expected);
  }
}

TEST_F(MapOptionsTest, UnknownFlagNameIsReportedButAsksNothing) {
  ASSERT_TRUE(LoadMapFromText("@TRIG CHAR=k SETFLAGS1=NOPE|GATE\n#\n"));
  // The second clear follows the report directly, so the load never stopped to ask.
  const std::string expected = "\x1b[2J**Uknown flag \"NOPE\"\n\x1b[2J";
  EXPECT_EQ(fake.local.substr(0, expected.size()), expected);
  EXPECT_EQ(fake.local.find("Proceed"), std::string::npos);
  EXPECT_EQ(door.items.triggers[0]->change.set, kGate | 1u);  // unknown names stand for bit 0
}

// Room 7 holds five events. The sixth is reported like an unknown keyword, and its DELAY=9 must
// not overwrite any of the five already stored.
TEST_F(MapOptionsTest, SixthEventInRoomSevenIsAnUnknownItem) {
  const std::string event = "@EVENT DELAY=1\n";
  fake.FeedKeys("y");
  ASSERT_TRUE(LoadMapFromText(event + event + event + event + event + "@EVENT DELAY=9\n#\n", 7));
  const std::string expected =
      "\x1b[2J-*- Unrecognized item \"@EVENT\" in map \"MAP7.TXT\"\n"
      "\nProceed with game anyway (Y/N)? Yes\n";
  EXPECT_EQ(fake.local.substr(0, expected.size()), expected);
  EXPECT_EQ(door.items.eventCount, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(door.items.events[static_cast<std::size_t>(i)]->delay, 1);
}

TEST_F(MapOptionsTest, StartFlagsAreAppliedUnlessTheRoomIsEnteredFromItself) {
  // From zero, the first line sets GATE and toggles KEY on, the second clears GATE and the third
  // toggles it on again. Merging the lines or changing their order could give another result.
  const std::string map = "@START SETFLAGS1=GATE|^KEY FREQ=4\n@START SETFLAGS1=!GATE\n@START SETFLAGS1=^GATE\n#\n";
  door.game.previousRoom = 0;
  ASSERT_TRUE(LoadMapFromText(map, 3));
  EXPECT_EQ(door.gameFlags, kGate | kKey);  // set, cleared, toggled back on: in turn

  // Game flags outlive a load, so they are zeroed here; otherwise the flags of the first load
  // would hide whether this one changed them.
  door.gameFlags = 0;
  // Equal to the room being loaded, which is what makes the loader skip SETFLAGS1. Applied again,
  // ^KEY would flip the flag on every reload.
  door.game.previousRoom = 3;
  // Zeroed so that the 4 below can only come from this load.
  door.items.food.frequency = 0;
  ASSERT_TRUE(LoadMapFromText(map, 3));
  EXPECT_EQ(door.gameFlags, 0u);
  EXPECT_EQ(door.items.food.frequency, 4);  // everything else is read again

  // The flags are still 0 at this point, so the toggles end where they did in the first load.
  door.game.previousRoom = 2;
  ASSERT_TRUE(LoadMapFromText(map, 3));
  EXPECT_EQ(door.gameFlags, kGate | kKey);
}

// A second letter matters only as E or W after N or S. NORTHEAST is therefore North, since its
// second letter is O, and WEST is West. A first letter that fits nothing gives None, which @MPEDE
// DIR= treats as no change.
TEST(DirectionWordTest, OnlyTheFirstTwoLettersCount) {
  using enum DirectionCode;
  struct Case {
    const char* word;
    DirectionCode direction;
  } cases[] = {{"N", North},     {"NORTH", North}, {"NE", NorthEast}, {"nw", NorthWest}, {"NORTHEAST", North},
               {"S", South},     {"SOUTH", South}, {"SE", SouthEast}, {"sw", SouthWest}, {"E", East},
               {"EAST", East},   {"w", West},      {"WEST", West},    {"Sx", South},     {"", None},
               {"X", None},      {"6", None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(DirectionWord(c.word), c.direction);
  }
}

TEST(MapNumberTest, SignDigitsAndWrap) {
  // Reading stops at the first character that is not a digit; if there are no digits at all the
  // result is 0.
  EXPECT_EQ(ReadNumber<int32_t>("42x", kMapNumber), 42);
  EXPECT_EQ(ReadNumber<int32_t>("-7", kMapNumber), -7);
  EXPECT_EQ(ReadNumber<int32_t>("+7", kMapNumber), 7);
  EXPECT_EQ(ReadNumber<int32_t>("", kMapNumber), 0);
  EXPECT_EQ(ReadNumber<int32_t>("x5", kMapNumber), 0);
  // 65537 is 65536 + 1, so a 16-bit field keeps 1.
  EXPECT_EQ(static_cast<uint16_t>(ReadNumber<int32_t>("65537", kMapNumber)), 1);
  // 4294967298 is 2 above 2 to the power of 32, so 2 is left in 32 bits.
  EXPECT_EQ(ReadNumber<int32_t>("4294967298", kMapNumber), 2);  // wraps, never overflows
}

}  // namespace
}  // namespace skarrow

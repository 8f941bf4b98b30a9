#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/title_menu.h"
#include "core/door.h"
#include "league/league_format.h"
#include "league/league_member.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"

namespace skarrow {
namespace {

class TitleMenuTest : public ::testing::Test {
 protected:
  TitleMenuTest() {
    AttachSysopKeys(door);
    SetUpLocalCaller(door);
    start = fake.Seconds();
    fake.AddFile("PEDETITL.TXT", "THE TITLE\nsecond title line\n");
    fake.AddFile("GENINFO1.TXT", "GEN ONE\nmore of one\n");
    fake.AddFile("GENINFO2.TXT", "GEN TWO\n");
    fake.AddFile("GENINFO3.TXT", "GEN THREE\n");
    fake.AddFile("PEDEINS1.TXT", "INS ONE\n");
    fake.AddFile("PEDEINS2.TXT", "INS TWO\n");
  }

  // Presses each key one second after the one before.
  void PressInTurn(std::string_view keys) {
    // The step comes before the feed, so the first key is due at start + 1, when the title has
    // been shown in full; a key due at start would cut the title short.
    int32_t at = start;
    for (char k : keys) fake.FeedKeysAt(++at, std::string(1, k));
  }

  void RunMenu() {
    const auto exit = RunToExit([&] { RunTitleMenu(door); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
  }

  // The screens' first lines in the order in which the local screen showed them.
  std::vector<std::string> ScreensShown() const {
    const std::vector<std::string> marks = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "INS ONE", "INS TWO"};
    std::vector<std::string> shown;
    std::size_t pos = 0;
    for (;;) {
      std::size_t best = std::string::npos;
      std::string which;
      for (const std::string& m : marks) {
        const std::size_t at = fake.local.find(m, pos);
        // The earliest mark wins. A mark not found gives npos, the largest size_t, so it can't
        // pass this test.
        if (at < best) {
          best = at;
          which = m;
        }
      }
      if (best == std::string::npos) return shown;
      shown.push_back(which);
      pos = best + which.size();
    }
  }

  // Must stay above door: members are built in this order, and door is built from fake.
  FakePlatform fake;
  Door door{fake};
  int32_t start = 0;
};

TEST_F(TitleMenuTest, InformationAndInstructionScreensInTurnThenQuit) {
  door.planes.inverseTopRow = true;
  // "?" opens the information and a, b, c end its three screens; "I" opens the instructions and d,
  // e end those two; z is no choice and brings the title again, hence the two titles in a row at
  // the end; q leaves.
  PressInTurn("?abc" "Ide" "z" "q");
  RunMenu();
  EXPECT_EQ(fake.local.rfind("\x1b[37;40m", 0), 0u);
  EXPECT_FALSE(door.planes.inverseTopRow);
  const std::vector<std::string> expected = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "THE TITLE", "INS ONE",
                                             "INS TWO",   "THE TITLE", "THE TITLE"};
  EXPECT_EQ(ScreensShown(), expected);
  // "Q" clears both screens and leaves without a return line in local mode.
  const std::string tail = "\x1b[2J\n\n";
  ASSERT_GE(fake.local.size(), tail.size());
  EXPECT_EQ(fake.local.substr(fake.local.size() - tail.size()), tail);
  EXPECT_EQ(fake.local.find("Returning"), std::string::npos);
  EXPECT_TRUE(fake.keys.empty());
}

TEST_F(TitleMenuTest, AKeyDuringAnInformationScreenEndsThatScreenOnly) {
  // The second key arrives together with "?", so it cuts GENINFO1 short
  // after its first line; GENINFO2 and GENINFO3 then wait for their own keys.
  fake.FeedKeysAt(start + 1, "?x");
  fake.FeedKeysAt(start + 2, "a");
  fake.FeedKeysAt(start + 3, "b");
  fake.FeedKeysAt(start + 4, "Q");
  RunMenu();
  const std::vector<std::string> expected = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "THE TITLE"};
  EXPECT_EQ(ScreensShown(), expected);
  EXPECT_EQ(fake.local.find("more of one"), std::string::npos);
}

TEST_F(TitleMenuTest, AKeyDuringTheTitleIsTheChoice) {
  fake.FeedKeys("q");
  RunMenu();
  EXPECT_EQ(fake.local.find("second title line"), std::string::npos);
  EXPECT_EQ(fake.Seconds(), start);
}

TEST_F(TitleMenuTest, AMissingTitleIsReportedAndTheMenuStillWaitsForAKey) {
  fake.files.erase("PEDETITL.TXT");
  PressInTurn("q");
  RunMenu();
  EXPECT_NE(fake.local.find("Error SF2 reading \"PEDETITL.TXT\"!"), std::string::npos);
  EXPECT_EQ(fake.Seconds(), start + 1);
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(TitleMenuTest, FunctionKeysAreNoChoice) {
  // The length 2 keeps the leading zero byte, at which a string made from the bare literal would
  // end.
  fake.FeedKeysAt(start + 1, std::string("\0\x3b", 2));  // F1: the sysop bar's next page
  fake.FeedKeysAt(start + 2, std::string("\0\x48", 2));  // cursor up: nothing
  fake.FeedKeysAt(start + 3, "q");
  RunMenu();
  EXPECT_EQ(ScreensShown(), std::vector<std::string>{"THE TITLE"});
  EXPECT_EQ(fake.Seconds(), start + 3);
}

// Without a league L is a key like any other: the title again, byte for
// byte what any other key gives.
TEST_F(TitleMenuTest, WithoutALeagueLIsJustAnotherKey) {
  PressInTurn("Lq");
  RunMenu();
  const std::string withL = fake.local;
  const std::size_t opens = fake.opens;

  FakePlatform other;
  Door second{other};
  AttachSysopKeys(second);
  SetUpLocalCaller(second);
  other.files = fake.files;
  int32_t at = other.Seconds();
  for (char k : std::string("xq")) other.FeedKeysAt(++at, std::string(1, k));
  ASSERT_TRUE(RunToExit([&] { RunTitleMenu(second); }).has_value());
  EXPECT_EQ(withL, other.local);
  // The one look for the league's settings is the only difference.
  EXPECT_EQ(opens, other.opens + 1);
}

TEST_F(TitleMenuTest, WithALeagueLShowsItsTableUntilAKey) {
  MemberSettings settings;
  settings.league = "Friday Night";
  settings.board = "ACME";
  fake.AddFile(kLeagueSettingsFile, MemberSettingsText(settings));
  LeagueTable table;
  table.league = "Friday Night";
  table.season = 2;
  table.revision = 7;
  table.published = 1799005990;
  LeagueGame game;
  game.board = "BETA";
  game.id = "BETA.1.1";
  game.score = 990;
  game.escaped = true;
  game.rooms = 4;
  game.name = std::string("Eve\x1b[2J");
  table.entries = {game};
  table.gameCount = 1;
  fake.AddFile(kLeagueTableFile, TableBody(table));
  PressInTurn("Lxq");
  RunMenu();
  const std::string& screen = fake.local;
  EXPECT_NE(screen.find("\x1b[5;5f   |            Friday Night - league table, season 2             |   "),
            std::string::npos);
  // A name from another board reaches the screens inert.
  EXPECT_NE(screen.find("\x1b[7;5f   |  \x1b[1m 1]   990 BETA             Eve [2J              escaped 4  \x1b[0m |   "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("revision 7 of 2027-01-03, 1 games"), std::string::npos);
  EXPECT_NE(screen.find("Press a key to continue.."), std::string::npos);
  // The key that ended the table is no choice: the title comes back.
  EXPECT_EQ(ScreensShown(), (std::vector<std::string>{"THE TITLE", "THE TITLE"}));
}

}  // namespace
}  // namespace skarrow

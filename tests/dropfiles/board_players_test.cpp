/*
 * Pins down how CheckPlayerPassword registers a player at the first visit and judges the passwords
 * of later ones. The players file in the fake platform carries the state: one call writes a line,
 * and the next call for the same tag and alias is judged against it. The fixture keeps one bench
 * for a whole test, so the order of the checks matters, while the table of faults builds a new
 * bench per case to keep them apart.
 */
#include "dropfiles/board_players.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dropfiles/drop_fixture.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

// The door server's players: a password kept at the first visit (hashed,
// never in clear), checked at every later one, per board and alias.
class PlayersTest : public ::testing::Test {
 protected:
  PasswordCheck Check(std::string_view tag, std::string_view alias, std::string_view password) {
    problem_.clear();
    return CheckPlayerPassword(bench_.door, tag, alias, password, problem_);
  }
  std::string File() const { return bench_.fake.File(kPlayersFile).value_or("<none>"); }

  DropBench bench_;
  std::string problem_;
};

TEST_F(PlayersTest, AFirstVisitKeepsTheHashAndLaterVisitsMustMatchIt) {
  EXPECT_EQ(Check("FSX", "Bob", "hunter2"), PasswordCheck::Registered);
  const std::string kept = File();
  // With position 0, rfind matches just at the start, so it serves as a prefix test. A line is
  // tag, hash and alias, parted by tabs.
  EXPECT_EQ(kept.rfind("FSX\t$fake$", 0), 0u) << kept;
  EXPECT_NE(kept.find("\tBob\r\n"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("hunter2"), std::string::npos) << "never the password itself";

  struct Case {
    const char* tag;
    const char* alias;
    const char* password;
    PasswordCheck want;
  };
  // "fsx" and "BOB" reach the line kept for "FSX" and "Bob", but "HUNTER2" is wrong: case is
  // ignored in the names and counts in the password.
  const Case cases[] = {
      {"FSX", "Bob", "hunter2", PasswordCheck::Matched},
      {"fsx", "BOB", "hunter2", PasswordCheck::Matched},
      {"FSX", "Bob", "hunter3", PasswordCheck::Wrong},
      {"FSX", "Bob", "", PasswordCheck::Wrong},
      {"FSX", "Bob", "HUNTER2", PasswordCheck::Wrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.alias + " " + c.password);
    EXPECT_EQ(Check(c.tag, c.alias, c.password), c.want);
    EXPECT_EQ(File(), kept) << "checking changes nothing";
  }
  // Another board's Bob is another player, with a password of his own.
  EXPECT_EQ(Check("DSB", "Bob", "other"), PasswordCheck::Registered);
  EXPECT_EQ(Check("DSB", "Bob", "other"), PasswordCheck::Matched);
  EXPECT_EQ(Check("FSX", "Bob", "other"), PasswordCheck::Wrong);
  EXPECT_EQ(File().rfind(kept, 0), 0u) << "a new player is added after the others";
}

TEST_F(PlayersTest, LinesThatAreNobodysAreKeptAsTheyAre) {
  // The second line has no alias field, so it registers nobody: "broken" is still a new player and
  // gets a line at the end.
  bench_.fake.AddFile(kPlayersFile, "# kept by hand\r\nFSX\tbroken\r\n\r\nFSX\t$fake$1$2\tAnn\r\n");
  EXPECT_EQ(Check("FSX", "Ann", "x"), PasswordCheck::Wrong);
  EXPECT_EQ(Check("FSX", "broken", "x"), PasswordCheck::Registered);
  EXPECT_EQ(File().rfind("# kept by hand\r\nFSX\tbroken\r\n\r\nFSX\t$fake$1$2\tAnn\r\nFSX\t$fake$", 0), 0u)
      << File();
}

TEST_F(PlayersTest, AFileThatCannotBeUsedLetsNobodyInUnchecked) {
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> fault;
    const char* problem;
  };
  const Case cases[] = {
      {"no hash", [](FakePlatform& f) { f.hashesBroken = true; }, "no password hash can be made"},
      {"held for too long", [](FakePlatform& f) { f.holdFor[kPlayersFile] = 100; },
       "players.dat has been locked by another node for too long"},
      {"cannot be created", [](FakePlatform& f) { f.refuseCreate = 13; }, "players.dat cannot be created (error 13)"},
      {"cannot be read", [](FakePlatform& f) { f.failWith[kPlayersFile] = 5; },
       "players.dat cannot be opened (error 5)"},
      {"cannot be replaced", [](FakePlatform& f) { f.refuseReplace = 28; },
       "players.dat cannot be rewritten (error 28)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropBench bench;
    c.fault(bench.fake);
    std::string problem;
    EXPECT_EQ(CheckPlayerPassword(bench.door, "FSX", "Bob", "pw", problem), PasswordCheck::Failed);
    EXPECT_EQ(problem, c.problem);
  }
  // Tabs and line breaks part the fields and lines of the file, so an alias or password holding
  // them is refused and no file is created.
  EXPECT_EQ(Check("FSX", "Bo\tb", "pw"), PasswordCheck::Failed);
  EXPECT_EQ(Check("FSX", "Bob", "p\r\nFSX\tx\tEve"), PasswordCheck::Failed);
  EXPECT_EQ(File(), "<none>");
}

// A node that finds the file held waits for it as for the score file, but
// not once its caller has hung up.
TEST_F(PlayersTest, AHeldFileIsWaitedForUntilTheCallerHangsUp) {
  bench_.fake.AddFile(kPlayersFile, "");
  bench_.fake.holdFor[kPlayersFile] = 2;
  EXPECT_EQ(Check("FSX", "Bob", "pw"), PasswordCheck::Registered);
  EXPECT_EQ(bench_.fake.sleeps, (std::vector<int>{2000, 2000}));
  // Bob's password is on file by now, so Failed comes from the held file; a mismatch would be
  // Wrong.
  bench_.fake.holdFor[kPlayersFile] = 100;
  bench_.fake.hangup = true;
  bench_.fake.sleeps.clear();
  EXPECT_EQ(Check("FSX", "Bob", "pw"), PasswordCheck::Failed);
  EXPECT_TRUE(bench_.fake.sleeps.empty());
}

}  // namespace
}  // namespace skarrow

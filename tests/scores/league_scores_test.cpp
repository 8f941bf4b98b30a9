// The door's side of a league: every finished game goes into the league's
// journal under the score file's lock, before the new list is in place, and
// a door folder of no league is left exactly as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/door.h"
#include "league/league_format.h"
#include "league/league_member.h"
#include "scores/league_scores.h"
#include "scores/score_test_support.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

// Notes the order of the writes the update makes.
class OrderedFiles : public FakePlatform {
 public:
  // Both overrides add to this one list, which keeps replaces and appends in their common order. A
  // write is noted before it is tried, so a refused one is listed too.
  std::vector<std::string> writes;
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override {
    writes.push_back("replace " + Normalise(name));
    return FakePlatform::ReplaceFile(name, content, error);
  }
  OpenStatus AppendFile(const std::string& name, std::string_view content, int& error) override {
    writes.push_back("append " + Normalise(name));
    return FakePlatform::AppendFile(name, content, error);
  }
};

class LeagueScores : public ::testing::Test {
 protected:
  LeagueScores() {
    door.caller.name = "Jo Bloggs";
    door.caller.doorMode = kDoorSys;
    door.caller.node = 3;
    StartClock(door);
  }
  // Membership is nothing more than this settings file in the fake folder; a test that does not
  // call this plays in no league.
  void JoinLeague() {
    MemberSettings s;
    s.league = "Friday Night";
    s.board = "ACME";
    fake.AddFile(kLeagueSettingsFile, MemberSettingsText(s));
  }
  // Room 0 stands for an escaped player. The result is that of UpdateScores: 1 for a first game
  // that enters the list, 0 for one that does not.
  int EndGame(uint16_t score, int16_t room, int16_t highest) {
    door.game.score = score;
    door.game.room = room;
    door.game.highestRoom = highest;
    return UpdateScores(door);
  }
  JournalContent Journal() {
    JournalContent journal;
    std::string why;
    // Damaged lines do not make the parse fail; they are counted in damagedLines, which the tests
    // check for themselves.
    EXPECT_TRUE(ParseJournal(fake.File(kLeagueJournalFile).value_or(""), journal, why)) << why;
    return journal;
  }

  // Must stay above `door`, which is built with a reference to it: members are constructed in this
  // order and destroyed in reverse.
  OrderedFiles fake;
  Door door{fake};
};

TEST_F(LeagueScores, AFolderOfNoLeagueGetsNoLeagueFile) {
  EXPECT_EQ(EndGame(120, 0, 2), 1);
  EXPECT_EQ(EndGame(0, 3, 3), 0);
  std::set<std::string> names;
  for (const auto& [name, content] : fake.files) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"pedescor.dat"}));
  EXPECT_TRUE(fake.appends.empty());
  // The list is replaced after the second game as well, though that game did not enter it.
  EXPECT_EQ(fake.writes, (std::vector<std::string>{"replace pedescor.dat", "replace pedescor.dat"}));
}

TEST_F(LeagueScores, EveryFinishedGameIsJournalledBeforeTheListIsReplaced) {
  JoinLeague();
  // Read before the first game, because that game starts the journal and its time becomes the
  // epoch in the head line and in every id.
  const int64_t begun = fake.WallSeconds();
  EXPECT_EQ(EndGame(1230, 0, 7), 1);
  // 61'000 milliseconds are 61 seconds, hence begun + 61 for the second game.
  fake.nowMs += 61'000;
  // A game that does not enter the list still counts in the league.
  EXPECT_EQ(EndGame(0, 3, 3), 0);
  // The first game makes a single append although the journal is new, so the head line and the
  // game go out together.
  EXPECT_EQ(fake.writes, (std::vector<std::string>{"append league/games.jnl", "replace pedescor.dat",
                                                   "append league/games.jnl", "replace pedescor.dat"}));
  const JournalContent journal = Journal();
  EXPECT_EQ(journal.head.board, "ACME");
  EXPECT_EQ(journal.head.epoch, begun);
  ASSERT_EQ(journal.games.size(), 2u);
  struct Want {
    int64_t number;
    uint16_t score;
    int room;
    bool escaped;
    int64_t played;
  } wants[] = {{1, 1230, 0, true, begun}, {2, 0, 3, false, begun + 61}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const LeagueGame& g = journal.games[i].second;
    EXPECT_EQ(journal.games[i].first, wants[i].number);
    EXPECT_EQ(g.id, "ACME." + std::to_string(begun) + "." + std::to_string(wants[i].number));
    EXPECT_EQ(g.board, "ACME");
    EXPECT_EQ(g.node, 3);
    EXPECT_EQ(g.name, "Jo Bloggs");
    EXPECT_EQ(g.score, wants[i].score);
    EXPECT_EQ(g.room, wants[i].room);
    EXPECT_EQ(g.escaped, wants[i].escaped);
    EXPECT_EQ(g.played, wants[i].played);
  }
  EXPECT_EQ(journal.damagedLines, 0);
}

TEST_F(LeagueScores, ATornLastLineIsLeftAndTheNextGameStartsALineOfItsOwn) {
  JoinLeague();
  const JournalHead head{"ACME", 1767225600};
  LeagueGame first;
  first.board = "ACME";
  first.id = JournalGameId(head, 4);
  first.name = "Ann";
  first.score = 10;
  // An intact journal whose last game is number 4, so the next must be 5. The torn line in the
  // first case carried a 5 too, but does not use the number up.
  const std::string whole = JournalHeadLine(head) + JournalGameLine(4, first);
  struct Case {
    const char* what;
    std::string tail;
  } cases[] = {
      {"a line cut short", JournalGameLine(5, first).substr(0, 30)},
      {"a line of garbage past any line's length", std::string(3000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.AddFile(kLeagueJournalFile, whole + c.tail);
    EndGame(50, 2, 2);
    const std::string after = *fake.File(kLeagueJournalFile);
    // The old bytes must all still be there, with a line feed added to end the torn line; without
    // it the new game would run into the garbage and be lost with it.
    ASSERT_EQ(after.rfind(whole + c.tail + "\ngame 5 ACME.1767225600.5 ", 0), 0u) << after.substr(0, 200);
    const JournalContent journal = Journal();
    ASSERT_EQ(journal.games.size(), 2u);
    EXPECT_EQ(journal.games[1].first, 5);
    // Only the torn tail counts as damaged; game 5 after it is read.
    EXPECT_EQ(journal.damagedLines, 1);
  }
}

TEST_F(LeagueScores, AJournalThatCannotBeWrittenIsToldButTheListIsSaved) {
  JoinLeague();
  door.log.sink = fake.Log();
  fake.refuseAppend = 28;  // ENOSPC
  // Queued beforehand, because the error message waits for a key inside EndGame().
  fake.FeedKeys(" ");
  EXPECT_EQ(EndGame(120, 0, 2), 1);
  EXPECT_NE(fake.local.find("Error: the league could not record this game. Press a key."), std::string::npos);
  EXPECT_EQ(ParseList(*fake.File("pedescor.dat"))[0].text, "Jo Bloggs who escaped from room 2");
  bool logged = false;
  // `logged ||` keeps an earlier hit, so the message may stand in any line of the log.
  for (const std::string& line : fake.log) logged = logged || line.find("league/games.jnl (error 28)") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace skarrow

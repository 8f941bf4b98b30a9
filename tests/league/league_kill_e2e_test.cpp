// SIGKILL at random moments: of the door in the middle of its score update,
// of a board's daily event, and of the hub's merge. Nothing told saved is
// lost, nothing is entered twice, and the next run catches up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "league_net.h"
#include "text/format.h"

namespace skarrow {
namespace {

using leaguetest::LeagueNet;

class LeagueKills : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = leaguetest::WhyNoLeague();
    if (!missing.empty()) GTEST_SKIP() << missing;
    net_ = std::make_unique<LeagueNet>("LeagueKills");
    net_->InitHub(leaguetest::FreeAddress("127.0.0.1"));
    for (int i = 0; i < 3; ++i) net_->AddBoard(std::string(1, static_cast<char>('A' + i)) + "BBS", i + 1);
    net_->StartHub();
  }

  // Starts the tool; its pid, to be killed alone (a binkd it started
  // finishes its session on its own).
  pid_t StartTool(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(SKARROW_LEAGUE)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // Runs the tool and kills it after a random moment; true when it was
  // killed before it ended.
  bool KillAtRandom(const std::vector<std::string>& args, int maxMs) {
    const pid_t pid = StartTool(args);
    ::usleep(static_cast<useconds_t>(random_() % static_cast<unsigned>(maxMs * 1000)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }
  // Every board's event and merges, without faults, until the tables hold
  // every game: the league after the kills.
  void Settle() {
    ::usleep(300000);  // a killed event's binkd ends its session
    for (int round = 0; round < 2; ++round) {
      for (const auto& b : net_->Boards()) EXPECT_EQ(net_->DailyEvent(b.name), 0) << net_->LastOutput();
      ASSERT_EQ(net_->Merge(), 0) << net_->LastOutput();
    }
    for (const auto& b : net_->Boards()) EXPECT_EQ(net_->DailyEvent(b.name), 0) << net_->LastOutput();
    const auto all = net_->AllJournalIds();
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "an id twice in the journals";
    EXPECT_EQ(net_->LedgerIds(), all);
    for (const auto& b : net_->Boards()) {
      SCOPED_TRACE(b.name);
      EXPECT_EQ(net_->TableIds(b.name), all);
    }
    EXPECT_EQ(net_->LedgerValue("PRAGMA integrity_check"), "ok");
  }
  void PlayAll(int games, int round) {
    for (const auto& b : net_->Boards()) {
      std::vector<std::pair<std::string, uint16_t>> list;
      for (int g = 0; g < games; ++g) {
        list.emplace_back(b.name + " r" + std::to_string(round) + " g" + std::to_string(g),
                          static_cast<uint16_t>(random_() % 5000));
      }
      ASSERT_TRUE(leaguetest::EndGamesAt(b.door, list));
    }
  }

  std::unique_ptr<LeagueNet> net_;
  std::mt19937 random_{20270103};
};

// Nodes of one board end games without end and are killed at random: the
// journal keeps every game its node was told was saved, once, whole.
TEST_F(LeagueKills, TheDoorKilledInItsScoreUpdate) {
  const auto& board = net_->At("ABBS");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::set<std::string> saved;
  int kills = 0;
  for (int node = 0; node < 40; ++node) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (::chdir(board.door.c_str()) != 0) ::_exit(3);
      leaguetest::QuietPlatform platform;
      Door door{platform};
      door.caller.doorMode = kDoorSys;
      door.caller.node = static_cast<int16_t>(node);
      StartClock(door);
      for (int game = 0;; ++game) {
        door.caller.name = Format("n%d g%d", node, game);
        door.game.score = static_cast<uint16_t>(1 + game % 7);
        door.game.room = 1;
        door.game.highestRoom = 1;
        if (UpdateScores(door) >= 0) {
          const std::string line = door.caller.name + "\n";
          if (::write(fds[1], line.data(), line.size()) < 0) ::_exit(4);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(1000 + random_() % 20000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ++kills;
  }
  ::close(fds[1]);
  std::string told = ReadWholeFile("/proc/self/fd/" + std::to_string(fds[0]));
  ::close(fds[0]);
  for (std::size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1) {
    saved.insert(told.substr(at, end - at));
  }
  const std::vector<LeagueGame> journal = leaguetest::JournalGames(board.Path("games.jnl"));
  std::multiset<std::string> names;
  for (const LeagueGame& g : journal) names.insert(g.name);
  for (const std::string& name : saved) {
    SCOPED_TRACE(name);
    EXPECT_EQ(names.count(name), 1u);
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a game twice";
  // At most the game each killed node was in the middle of is beyond those told.
  EXPECT_LE(journal.size(), saved.size() + static_cast<std::size_t>(kills));
  EXPECT_GT(saved.size(), 40u);
  Settle();
  std::printf("%d nodes killed, %zu games told saved, %zu in the journal\n", kills, saved.size(), journal.size());
}

TEST_F(LeagueKills, TheDailyEventKilledAtRandom) {
  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    PlayAll(20, round);
    for (const auto& b : net_->Boards()) {
      killed += KillAtRandom({"event", "--door", b.door}, 60) ? 1 : 0;
    }
    if (round % 2 == 1) {
      ASSERT_EQ(net_->Merge(), 0) << net_->LastOutput();
    }
  }
  EXPECT_GT(killed, 0);
  Settle();
  std::printf("%d events killed\n", killed);
}

TEST_F(LeagueKills, TheHubsMergeKilledAtRandom) {
  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    PlayAll(100, round);
    for (const auto& b : net_->Boards()) EXPECT_EQ(net_->DailyEvent(b.name), 0) << net_->LastOutput();
    for (int kill = 0; kill < 4; ++kill) killed += KillAtRandom({"merge", "--dir", net_->Hub()}, 25) ? 1 : 0;
    const auto ids = net_->LedgerIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  }
  EXPECT_GT(killed, 0);
  Settle();
  std::printf("%d merges killed\n", killed);
}

}  // namespace
}  // namespace skarrow

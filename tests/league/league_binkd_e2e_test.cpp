// A league on the loopback, every piece the real program: a hub and member
// boards, each with a binkd of its own (own address, own port), the
// sysop's tool as cron runs it, and games ended by the door.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "league_net.h"

namespace skarrow {
namespace {

using leaguetest::FilesIn;
using leaguetest::LeagueNet;

constexpr const char* kTitle = "LEAGUE TITLE";

class LeagueBinkd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = leaguetest::WhyNoLeague();
    if (!missing.empty()) GTEST_SKIP() << missing;
    net_ = std::make_unique<LeagueNet>("LeagueBinkd");
    net_->InitHub(leaguetest::FreeAddress("127.0.0.1"));
    net_->AddBoard("ACME", 1, leaguetest::FreeAddress("127.0.0.2"));
    net_->AddBoard("BETA", 2, leaguetest::FreeAddress("127.0.0.3"));
    net_->StartHub();
  }

  LeagueNet& Net() { return *net_; }
  const LeagueNet::Board& B(const std::string& name) { return net_->At(name); }
  bool Play(const std::string& board, const std::vector<std::pair<std::string, uint16_t>>& games) {
    return leaguetest::EndGamesAt(B(board).door, games);
  }
  std::string Queued(const std::string& board) {
    for (const std::string& name : FilesIn(B(board).Path("outbox"))) {
      if (name[0] != '.') return name;
    }
    return "";
  }
  // One round of the league: every board's daily event, then the hub's merge.
  void Round() {
    for (const auto& board : Net().Boards()) EXPECT_EQ(Net().DailyEvent(board.name), 0) << Net().LastOutput();
    EXPECT_EQ(Net().Merge(), 0) << Net().LastOutput();
  }

  std::unique_ptr<LeagueNet> net_;
};

void WriteEscapeRoom(const std::string& dir) {
  std::ofstream(dir + "/PEDETITL.TXT") << kTitle << "\r\n";
  std::ofstream(dir + "/PEDEPARM.TXT") << "@DEFFLAG GATE\r\n";
  std::ofstream(dir + "/MAP1.TXT") << "@START DIR=E\r\n@DOOR CHAR=0 DEST=0\r\n#####\r\n#S0 #\r\n#####\r\n";
}

// Two boards play, run their events, and each sees the other's games: the
// one board's at its real door, through the door's own L at the title.
TEST_F(LeagueBinkd, TwoBoardsPlayAndSeeEachOthersGames) {
  WriteEscapeRoom(B("ACME").door);
  {
    PtySession door(SKARROW_BINARY, {"CMDLINE", "Ann", "0", "0", "30"}, B("ACME").door);
    ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
    for (int game = 0; game < 2; ++game) {
      door.Send(" ");
      ASSERT_TRUE(door.WaitForText("Press a key to continue..", 15000)) << door.ScreenText();
      door.Send(" ");
      ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
    }
    door.Send("q");
    ASSERT_EQ(door.WaitExit(5000), 0);
  }
  ASSERT_TRUE(Play("BETA", {{"Bea", 500}, {"Cy", 7}}));
  ASSERT_EQ(Net().JournalIds("ACME").size(), 2u);
  Round();
  Round();
  const auto all = Net().AllJournalIds();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(Net().LedgerIds(), all);
  for (const auto& board : Net().Boards()) {
    SCOPED_TRACE(board.name);
    EXPECT_EQ(Net().TableIds(board.name), all);
    EXPECT_NE(ReadWholeFile(board.Path("table.txt")).find(" 1]   500 BETA             Bea                  escaped 2"),
              std::string::npos)
        << ReadWholeFile(board.Path("table.txt"));
    EXPECT_NE(ReadWholeFile(board.Path("table.ans")).find("\x1b[1m 1]   500 BETA"), std::string::npos);
    EXPECT_EQ(Queued(board.name), "");
  }
  PtySession door(SKARROW_BINARY, {"CMDLINE", "Ann", "0", "0", "30"}, B("ACME").door);
  ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
  door.Send("l");
  ASSERT_TRUE(door.WaitForText("Test League - league table, season 1")) << door.ScreenText();
  EXPECT_NE(door.ScreenText().find(" 1]   500 BETA             Bea                  escaped 2"), std::string::npos)
      << door.ScreenText();
  EXPECT_NE(door.ScreenText().find("ACME             Ann                  escaped 1"), std::string::npos);
  door.Send(" ");
  ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
  door.Send("q");
  EXPECT_EQ(door.WaitExit(5000), 0);
}

// The same packet delivered twice, the second time kept by binkd as
// name.1 beside the first, and once more after the merge: one merge, the
// games once, no new revision for what was merged before.
TEST_F(LeagueBinkd, APacketDeliveredTwiceChangesNothing) {
  ASSERT_TRUE(Play("ACME", {{"Ann", 300}, {"Al", 200}}));
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0);
  const std::string name = Queued("ACME");
  const std::string copy = ReadWholeFile(B("ACME").Path("outbox/" + name));
  const std::string conf = B("ACME").Path("binkd.conf");
  auto poll = [&] {
    leaguetest::Run({leaguetest::kBinkd, "-p", "-q", "-P", "1:1/1@skarrow", conf});
    EXPECT_EQ(Queued("ACME"), "");
  };
  poll();
  // Sent again later (binkd takes a file of the same name, size and time
  // for one it has): kept as name.1 beside the first.
  auto again = [&] {
    const std::string path = B("ACME").Path("outbox/" + name);
    std::ofstream(path, std::ios::binary) << copy;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
  };
  again();
  poll();
  EXPECT_EQ(FilesIn(Net().Hub("members/ACME/in")), (std::vector<std::string>{name, name + ".1"}));
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  EXPECT_EQ(Net().LedgerIds(), Net().JournalIds("ACME"));
  EXPECT_EQ(Net().LedgerValue("SELECT COUNT(*) FROM packets"), "1");
  EXPECT_EQ(Net().LedgerValue("SELECT value FROM meta WHERE key = 'revision'"), "1");
  EXPECT_TRUE(FilesIn(Net().Hub("members/ACME/in")).empty());
  again();
  poll();
  ASSERT_EQ(Net().Merge(), 0);
  EXPECT_EQ(Net().LedgerValue("SELECT value FROM meta WHERE key = 'revision'"), "1");
  EXPECT_EQ(Net().LedgerIds(), Net().JournalIds("ACME"));
  EXPECT_TRUE(FilesIn(Net().Hub("quarantine/ACME")).empty());
}

// A board with no node line at the hub still delivers, into the insecure
// inbound: a packet there is never read, whatever board it names.
TEST_F(LeagueBinkd, APacketFromABoardWithNoNodeLineIsNeverRead) {
  ASSERT_TRUE(Play("ACME", {{"Ann", 300}}));
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0);
  const std::string name = Queued("ACME");
  // The rogue board: its own binkd, an address the hub does not know, no
  // password, and ACME's genuine packet.
  const std::string rogue = Net().Root() + "/rogue";
  for (const char* sub : {"out", "in", "inb", "tmp", "outb"}) std::filesystem::create_directories(rogue + "/" + sub);
  std::filesystem::copy_file(B("ACME").Path("outbox/" + name), rogue + "/out/" + name);
  const std::string hubLine = ReadWholeFile(B("ACME").Path("binkd.conf"));
  const std::string host = hubLine.substr(hubLine.find("node 1:1/1@skarrow ") + 19).substr(0, hubLine.substr(hubLine.find("node 1:1/1@skarrow ") + 19).find(' '));
  std::ofstream(rogue + "/binkd.conf") << "domain skarrow " << rogue << "/outb 1\naddress 1:9/9@skarrow\n"
                                       << "sysname \"rogue\"\nsysop \"x\"\nlocation \"-\"\nnodeinfo TCP,BINKP\nlog " << rogue << "/binkd.log\nconlog 0\n"
                                       << "inbound " << rogue << "/inb\ninbound-nonsecure " << rogue << "/inb\n"
                                       << "temp-inbound " << rogue << "/tmp\n"
                                       << "node 1:1/1@skarrow " << host << " - - " << rogue << "/out " << rogue << "/in\n";
  leaguetest::Run({leaguetest::kBinkd, "-p", "-q", "-P", "1:1/1@skarrow", rogue + "/binkd.conf"});
  ASSERT_EQ(FilesIn(rogue + "/out"), std::vector<std::string>{}) << ReadWholeFile(rogue + "/binkd.log");
  ASSERT_EQ(FilesIn(Net().Hub("insecure")), std::vector<std::string>{name});
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  EXPECT_TRUE(Net().LedgerIds().empty());
  EXPECT_EQ(FilesIn(Net().Hub("insecure")), std::vector<std::string>{name});
  EXPECT_EQ(Net().LedgerValue("SELECT value FROM meta WHERE key = 'revision'"), "0");
}

// A wrong session password and a hub that is down leave the packet queued,
// and the event says so (exit 2); the next poll that gets through catches up.
TEST_F(LeagueBinkd, AWrongPasswordAndAHubThatIsDownLeaveEverythingQueued) {
  ASSERT_TRUE(Play("BETA", {{"Bea", 400}}));
  const std::string conf = B("BETA").Path("binkd.conf");
  const std::string good = ReadWholeFile(conf);
  std::string bad = good;
  const std::size_t at = bad.find("node 1:1/1@skarrow ");
  const std::size_t pw = bad.find(' ', bad.find(' ', at + 19) + 1);
  bad.replace(bad.find(' ', at + 19) + 1, pw - bad.find(' ', at + 19) - 1, "000000000000000000000000");
  std::ofstream(conf) << bad;
  EXPECT_EQ(Net().DailyEvent("BETA"), 2);
  EXPECT_NE(Net().LastOutput().find("poll of the hub failed: packet 1 (1 games) stays queued"), std::string::npos)
      << Net().LastOutput();
  EXPECT_EQ(Queued("BETA"), "BETA-1.lpk");
  std::ofstream(conf) << good;
  Net().StopHub();
  ASSERT_TRUE(Play("BETA", {{"Bo", 100}}));
  EXPECT_EQ(Net().DailyEvent("BETA"), 2);
  // Each packet holds every unconfirmed game: the newest alone is queued.
  EXPECT_EQ(Queued("BETA"), "BETA-2.lpk");
  EXPECT_EQ(Net().Merge(), 0);
  EXPECT_TRUE(Net().LedgerIds().empty());
  Net().StartHub();
  EXPECT_EQ(Net().DailyEvent("BETA"), 0) << Net().LastOutput();
  EXPECT_EQ(Queued("BETA"), "");
  ASSERT_EQ(Net().Merge(), 0);
  EXPECT_EQ(Net().LedgerIds(), Net().JournalIds("BETA"));
  EXPECT_EQ(Net().LedgerIds().size(), 2u);
  EXPECT_NE(Net().Tool({"status", "--door", B("BETA").door}).output.find(" ok"), std::string::npos);
}

// A packet of the last season that reaches the hub after the new season
// began is set aside with a log line; the board's games of the new season
// follow in its next packet, and those of the old one never count in it.
TEST_F(LeagueBinkd, ALatePacketOfTheLastSeasonIsSetAside) {
  ASSERT_TRUE(Play("ACME", {{"Old", 900}}));
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  leaguetest::RunResult season = Net().Tool({"new-season", "--dir", Net().Hub()});
  ASSERT_EQ(season.code, 0) << season.output;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(Play("ACME", {{"New", 100}}));
  // The event still knows season 1: its packet goes out as one of season 1.
  EXPECT_EQ(Net().DailyEvent("ACME"), 0);
  ASSERT_EQ(Net().Merge(), 0);
  EXPECT_NE(Net().LastOutput().find("late: a packet of season 1, the league is in season 2"), std::string::npos)
      << Net().LastOutput();
  EXPECT_NE(ReadWholeFile(Net().Hub("league.log")).find("late: a packet of season 1"), std::string::npos);
  EXPECT_EQ(FilesIn(Net().Hub("quarantine/ACME")).size(), 1u);
  EXPECT_TRUE(Net().LedgerIds().empty());
  // The table of season 2 came with that poll: the next packet is of season 2.
  EXPECT_EQ(Net().DailyEvent("ACME"), 0);
  ASSERT_EQ(Net().Merge(), 0);
  const auto ids = Net().LedgerIds();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(Net().LedgerValue("SELECT name FROM games"), "New");
  EXPECT_EQ(Net().LedgerValue("SELECT season FROM games"), "2");
  EXPECT_NE(Net().Tool({"status", "--dir", Net().Hub()}).output.find("late: a packet of season 1"), std::string::npos);
}

// A board that misses three days fetches the newest table alone and sends
// all its games in one poll.
TEST_F(LeagueBinkd, ABoardThatMissesThreeDaysCatchesUpInOnePoll) {
  for (int day = 1; day <= 3; ++day) {
    SCOPED_TRACE(day);
    ASSERT_TRUE(Play("ACME", {{"Ann" + std::to_string(day), static_cast<uint16_t>(day * 100)}}));
    ASSERT_TRUE(Play("BETA", {{"Bea" + std::to_string(day), static_cast<uint16_t>(day * 10)}}));
    EXPECT_EQ(Net().DailyEvent("ACME"), 0);
    ASSERT_EQ(Net().Merge(), 0);
    EXPECT_EQ(FilesIn(Net().Hub("members/BETA/out")), std::vector<std::string>{"table-" + std::to_string(day) + ".tbl"});
  }
  EXPECT_EQ(Net().DailyEvent("BETA"), 0) << Net().LastOutput();
  // One poll: the table of day 3 is there with ACME's three games.
  LeagueTable table;
  ASSERT_TRUE(leaguetest::ReadTable(B("BETA").Path("table.dat"), table));
  EXPECT_EQ(table.revision, 3);
  EXPECT_EQ(leaguetest::Ids(table.entries), Net().JournalIds("ACME"));
  ASSERT_EQ(Net().Merge(), 0);
  EXPECT_EQ(Net().LedgerIds(), Net().AllJournalIds());
  EXPECT_EQ(Net().LedgerIds().size(), 6u);
}

// What was altered on the way, signed with another board's key or dropped
// into the wrong board's folder is quarantined with a log line; the ledger
// never sees it.
TEST_F(LeagueBinkd, AForgedOrAlteredPacketIsQuarantined) {
  ASSERT_TRUE(Play("ACME", {{"Ann", 300}}));
  ASSERT_TRUE(Play("BETA", {{"Bea", 200}}));
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0);
  ASSERT_EQ(Net().DailyEvent("BETA", {"--no-poll"}), 0);
  const std::string acme = ReadWholeFile(B("ACME").Path("outbox/" + Queued("ACME")));
  const std::string beta = ReadWholeFile(B("BETA").Path("outbox/BETA-1.lpk"));
  // Altered: a score raised in transit.
  std::string altered = beta;
  altered.replace(altered.find(" 200 "), 5, " 900 ");
  // Re-summed: the same, with the checksum made to fit (the signature can't be).
  std::string resummed = beta.substr(0, beta.find("checksum crc32"));
  resummed.replace(resummed.find(" 200 "), 5, " 900 ");
  AppendChecksum(resummed);
  resummed += beta.substr(beta.find("signature "));
  std::filesystem::remove(B("BETA").Path("outbox/BETA-1.lpk"));
  std::ofstream(B("BETA").Path("outbox/BETA-1.lpk"), std::ios::binary) << altered;
  std::ofstream(B("BETA").Path("outbox/BETA-2.lpk"), std::ios::binary) << resummed;
  // ACME's genuine packet, relayed through BETA's session into BETA's inbox.
  std::ofstream(B("BETA").Path("outbox/ACME-9.lpk"), std::ios::binary) << acme;
  leaguetest::Run({leaguetest::kBinkd, "-p", "-q", "-P", "1:1/1@skarrow", B("BETA").Path("binkd.conf")});
  ASSERT_EQ(FilesIn(Net().Hub("members/BETA/in")).size(), 3u);
  ASSERT_EQ(Net().Merge(), 0);
  const std::string log = ReadWholeFile(Net().Hub("league.log"));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {{"BETA-1.lpk", "damaged: the checksum does not match"},
               {"BETA-2.lpk", "forged or altered: the signature is not one of BETA's league key"},
               {"ACME-9.lpk", "forged or altered: the signature is not one of BETA's league key"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_NE(log.find(std::string("quarantined ") + c.file + " from BETA's inbox: " + c.reason), std::string::npos)
        << log;
  }
  EXPECT_EQ(FilesIn(Net().Hub("quarantine/BETA")).size(), 3u);
  EXPECT_TRUE(FilesIn(Net().Hub("members/BETA/in")).empty());
  EXPECT_TRUE(Net().LedgerIds().empty());
  EXPECT_NE(Net().Tool({"status", "--dir", Net().Hub()}).output.find("BETA-2.lpk: forged or altered"), std::string::npos);
  // The genuine ones still go through.
  Round();
  EXPECT_EQ(Net().LedgerIds(), Net().AllJournalIds());
  EXPECT_EQ(Net().LedgerValue("SELECT score FROM games WHERE board = 'BETA'"), "200");
}

// A packet is merged whole or not at all: when the ledger refuses one of its
// games (here a trigger of the test's own refuses the second), the games
// before it go out again with it, the packet is set aside, and the board's
// next packet, which holds every game not yet confirmed, brings them all.
TEST_F(LeagueBinkd, APacketTheLedgerRefusesHalfWayLeavesNoneOfItsGames) {
  ASSERT_TRUE(Play("ACME", {{"Ann", 300}, {"Abe", 200}, {"Amy", 100}}));
  ASSERT_EQ(Net().DailyEvent("ACME"), 0) << Net().LastOutput();
  const std::multiset<std::string> ids = Net().JournalIds("ACME");
  ASSERT_EQ(ids.size(), 3u);
  const std::string second = *std::next(ids.begin());
  Net().LedgerValue("CREATE TRIGGER refuse BEFORE INSERT ON games WHEN NEW.id = '" + second +
                    "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  EXPECT_NE(ReadWholeFile(Net().Hub("league.log")).find("refused by the test"), std::string::npos)
      << ReadWholeFile(Net().Hub("league.log"));
  EXPECT_EQ(FilesIn(Net().Hub("quarantine/ACME")).size(), 1u);
  EXPECT_TRUE(Net().LedgerIds().empty()) << "nothing of a packet set aside is counted";
  EXPECT_EQ(Net().LedgerValue("SELECT count(*) FROM packets"), "0");

  Net().LedgerValue("DROP TRIGGER refuse");
  Round();
  EXPECT_EQ(Net().LedgerIds(), ids);
}

// A board's genuine packet relayed through another board's session lands in
// that board's inbox, which the merge reads first. Relayed after the genuine
// one was merged, it is set aside with a log line, not dropped unseen;
// relayed in the same merge as the genuine one, it is set aside and the
// genuine one, of the same bytes in its own board's inbox, is merged.
TEST_F(LeagueBinkd, ARelayedCopyNeitherVanishesNorTaintsTheGenuinePacket) {
  auto poll = [&](const std::string& board) {
    leaguetest::Run({leaguetest::kBinkd, "-p", "-q", "-P", "1:1/1@skarrow", B(board).Path("binkd.conf")});
  };
  auto relay = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(B("ACME").Path("outbox/" + name), std::ios::binary) << bytes;
    poll("ACME");
    ASSERT_EQ(FilesIn(Net().Hub("members/ACME/in")), std::vector<std::string>{name});
  };
  const std::string refused = "from ACME's inbox: forged or altered: the signature is not one of ACME's league key";

  ASSERT_TRUE(Play("BETA", {{"Bea", 200}}));
  ASSERT_EQ(Net().DailyEvent("BETA", {"--no-poll"}), 0);
  const std::string first = Queued("BETA");
  const std::string firstBytes = ReadWholeFile(B("BETA").Path("outbox/" + first));
  poll("BETA");
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  ASSERT_EQ(Net().LedgerIds(), Net().JournalIds("BETA"));
  relay(first, firstBytes);
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  EXPECT_NE(Net().LastOutput().find("quarantined " + first + " " + refused), std::string::npos) << Net().LastOutput();
  EXPECT_EQ(FilesIn(Net().Hub("quarantine/ACME")).size(), 1u);

  ASSERT_TRUE(Play("BETA", {{"Bo", 300}}));
  ASSERT_EQ(Net().DailyEvent("BETA", {"--no-poll"}), 0);
  const std::string second = Queued("BETA");
  ASSERT_NE(second, first);
  relay(second, ReadWholeFile(B("BETA").Path("outbox/" + second)));
  poll("BETA");
  ASSERT_EQ(FilesIn(Net().Hub("members/BETA/in")), std::vector<std::string>{second});
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  EXPECT_NE(Net().LastOutput().find("quarantined " + second + " " + refused), std::string::npos) << Net().LastOutput();
  EXPECT_EQ(Net().LastOutput().find("from BETA's inbox"), std::string::npos) << Net().LastOutput();
  EXPECT_TRUE(FilesIn(Net().Hub("quarantine/BETA")).empty());
  EXPECT_EQ(Net().LedgerIds(), Net().JournalIds("BETA"));
  EXPECT_EQ(Net().LedgerIds().size(), 2u);
}

// A board takes only a table signed with its own key: one altered on the
// way and one signed for another board are set aside, each in a file of its
// own with its own bytes and a log line, and the genuine one is installed.
TEST_F(LeagueBinkd, ATableThatFailsItsChecksIsSetAsideAtTheBoard) {
  ASSERT_TRUE(Play("ACME", {{"Ann", 300}}));
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0);
  leaguetest::Run({leaguetest::kBinkd, "-p", "-q", "-P", "1:1/1@skarrow", B("ACME").Path("binkd.conf")});
  ASSERT_EQ(Net().Merge(), 0) << Net().LastOutput();
  const std::string genuine = ReadWholeFile(Net().Hub("members/ACME/out/table-1.tbl"));
  const std::string otherBoards = ReadWholeFile(Net().Hub("members/BETA/out/table-1.tbl"));
  ASSERT_NE(genuine.find(" 300 "), std::string::npos);
  std::string altered = genuine;
  altered.replace(altered.find(" 300 "), 5, " 900 ");
  const std::string inbox = B("ACME").Path("inbox/");
  std::ofstream(inbox + "table-1.tbl", std::ios::binary) << altered;
  std::ofstream(inbox + "table-1.tbl.1", std::ios::binary) << otherBoards;
  std::ofstream(inbox + "table-1.tbl.2", std::ios::binary) << genuine;
  ASSERT_EQ(Net().DailyEvent("ACME", {"--no-poll"}), 0) << Net().LastOutput();
  EXPECT_NE(Net().LastOutput().find("quarantined table-1.tbl from the inbox: damaged: the checksum does not match"),
            std::string::npos)
      << Net().LastOutput();
  EXPECT_NE(Net().LastOutput().find("quarantined table-1.tbl.1 from the inbox: forged or altered: the signature is "
                                    "not one of this board's league key"),
            std::string::npos)
      << Net().LastOutput();
  std::multiset<std::string> kept;
  for (const std::string& name : FilesIn(B("ACME").Path("quarantine"))) {
    kept.insert(ReadWholeFile(B("ACME").Path("quarantine/" + name)));
  }
  EXPECT_EQ(kept, (std::multiset<std::string>{altered, otherBoards}));
  EXPECT_TRUE(FilesIn(B("ACME").Path("inbox")).empty());
  EXPECT_EQ(Net().TableIds("ACME"), Net().JournalIds("ACME"));
}

}  // namespace
}  // namespace skarrow

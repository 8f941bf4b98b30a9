// The door as a door server: the real door in RLOGIN mode with a TCP
// connection on its standard input/output, as inetd or a systemd socket
// unit hands it over, and the BBS's side played by the test, which sends the
// RLOGIN opening as a BBS's client does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "league/league_format.h"
#include "league/league_member.h"
#include "support/child_process.h"
#include "support/door_log.h"
#include "support/pty_harness.h"
#include "support/test_rooms.h"

namespace skarrow {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

constexpr const char* kTitle = "RLOGIN TITLE";
// A room left through its door at once: every game scores 20.
constexpr const char* kEscapeRoom =
    "@START DIR=E\r\n"
    "@DOOR CHAR=0 DEST=0\r\n"
    "#####\r\n"
    "#S0 #\r\n"
    "#####\r\n";
const std::string kBanner = "\0\x1b[2J\x1b[HSkarrowpit v1.1\r\n"s;
const std::string kGoodbye = "Returning you to the BBS...\r\n\r\n";

std::string Opening(const std::string& password, const std::string& user, const std::string& terminal = "ansi/38400") {
  return "\0"s + password + "\0"s + user + "\0"s + terminal + "\0"s;
}

// One connection to the door server: the BBS's end, and the door that a
// socket unit starts for it.
struct Visit {
  std::unique_ptr<CallerTerminal> bbs;
  std::unique_ptr<ChildProcess> door;
};

class RloginE2e : public ::testing::Test {
 protected:
  RloginE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", std::string(kTitle) + "\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT", kEscapeRoom);
    dir_.Write("BOARDS.TXT",
               "; tag minutes check name\r\n"
               "FSX 30 password Fire Station X\r\n"
               "DSB - 127.0.0.1 Dark Side BBS\r\n"
               "FAR - 192.0.2.0/24 Far Away BBS\r\n");
  }

  Visit Connect() {
    Visit visit;
    visit.bbs = std::make_unique<CallerTerminal>(CallerTerminal::Kind::Raw);
    const ChildProcess::Options options{
        dir_.path(), visit.bbs->DoorEnd(), dir_.path() + "/door.err", {{"SKARROW_LOG", dir_.path() + "/door.log"}}};
    visit.door = std::make_unique<ChildProcess>(SKARROW_BINARY, std::vector<std::string>{"RLOGIN"}, options);
    visit.bbs->CloseDoorEnd();
    return visit;
  }

  // A caller of `user` comes through the handshake to the title.
  Visit Arrive(const std::string& password, const std::string& user) {
    Visit visit = Connect();
    visit.bbs->Send(Opening(password, user));
    EXPECT_TRUE(visit.bbs->WaitForText(kTitle, 8000)) << visit.bbs->ScreenText() << dir_.Read("door.log");
    return visit;
  }

  // A game that escapes at once; the table shows it (and the `others`).
  // Then back to the title and out with Q.
  void PlayAGameAndLeave(Visit& visit, const std::string& entry, const std::vector<std::string>& others = {}) {
    visit.bbs->Send(" ");
    ASSERT_TRUE(visit.bbs->WaitForText("Press a key to continue..", 10000)) << visit.bbs->ScreenText();
    for (const std::string& name : others) {
      EXPECT_NE(visit.bbs->ScreenText().find("20 by " + name + " who escaped from room 1"), std::string::npos)
          << visit.bbs->ScreenText();
    }
    EXPECT_NE(visit.bbs->ScreenText().find("20 by " + entry + " who escaped from room 1"), std::string::npos)
        << visit.bbs->ScreenText();
    visit.bbs->Send("x");
    ASSERT_TRUE(visit.bbs->WaitForText(kTitle)) << visit.bbs->ScreenText();
    visit.bbs->Send("q");
    EXPECT_EQ(visit.door->WaitExit(5000), 0);
  }

  std::vector<std::string> LogLines() const { return NodeLogLines(dir_.Read("door.log")); }

  // The door folder's own files (not the log, the test's stderr file or the
  // node folder), by name.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename();
      if (entry.is_regular_file() && name != "door.log" && name != "door.err") files[name] = dir_.Read(name);
    }
    return files;
  }

  ScratchDir dir_;
};

TEST_F(RloginE2e, ACallerThroughTheHandshakePlaysUnderTheBoardsTag) {
  Visit visit = Arrive("Sw0rdf1sh", "[FSX]Bob");
  EXPECT_EQ(visit.bbs->Output().rfind(kBanner, 0), 0u) << "the answer, then the door's first bytes";
  PlayAGameAndLeave(visit, "Bob [FSX]");
  EXPECT_TRUE(visit.bbs->WaitForText("Returning you to the BBS...", 3000));

  const std::string list = dir_.Read("pedescor.dat");
  EXPECT_EQ(list.rfind("20\r\nBob [FSX] who escaped from room 1\r\n", 0), 0u) << list;
  const std::string players = dir_.Read("players.dat");
  EXPECT_EQ(players.rfind("FSX\t$argon2id$", 0), 0u) << players;
  EXPECT_NE(players.find("\tBob\r\n"), std::string::npos) << players;
  EXPECT_EQ(players.find("Sw0rdf1sh"), std::string::npos) << "the password is never kept";
  EXPECT_EQ(dir_.Read("door.log").find("Sw0rdf1sh"), std::string::npos) << "nor logged";

  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "node=1 start mode=RLOGIN transport=stdio-socket com=1 baud=38400 caller=\"Bob [FSX]\" minutes=30");
  EXPECT_EQ(log[1], "node=1 rlogin board=FSX name=\"Fire Station X\" user=\"[FSX]Bob\" peer=127.0.0.1 "
                    "terminal=\"ansi/38400\" check=\"password\" password=kept");
  EXPECT_EQ(log.back(), "node=1 end reason=quit");
}

// A door server that is a league's member board: the league gets the
// player's name text with the board's tag, as the score file does, so the
// league table tells the server's boards apart too.
TEST_F(RloginE2e, ALeagueRecordsThePlayerWithTheBoardsTag) {
  MemberSettings settings;
  settings.league = "Door Server League";
  settings.board = "DOORS";
  dir_.Write(kLeagueSettingsFile, MemberSettingsText(settings));
  Visit visit = Arrive("pw", "[FSX]Bob");
  PlayAGameAndLeave(visit, "Bob [FSX]");
  JournalContent journal;
  std::string why;
  ASSERT_TRUE(ParseJournal(dir_.Read(kLeagueJournalFile), journal, why)) << why;
  ASSERT_EQ(journal.games.size(), 1u);
  EXPECT_EQ(journal.games[0].second.board, "DOORS");
  EXPECT_EQ(journal.games[0].second.name, "Bob [FSX]");
  EXPECT_EQ(journal.games[0].second.score, 20);
}

TEST_F(RloginE2e, TwoBoardsBobsAreTwoPlayers) {
  {
    Visit fsx = Arrive("pw", "[FSX]Bob");
    PlayAGameAndLeave(fsx, "Bob [FSX]");
  }
  {
    Visit dsb = Arrive("", "[dsb]Bob");
    PlayAGameAndLeave(dsb, "Bob [DSB]", {"Bob [FSX]"});
  }
  const std::string list = dir_.Read("pedescor.dat");
  EXPECT_EQ(list.rfind("20\r\nBob [FSX] who escaped from room 1\r\n20\r\nBob [DSB] who escaped from room 1\r\n", 0), 0u)
      << list;
  // The address-checked board's Bob has no password to keep.
  EXPECT_EQ(dir_.Read("players.dat").find("DSB"), std::string::npos);
}

// The client's window-size messages (sent whenever the caller's window
// changes, once the door has asked) are no keys: 80 columns are the byte of
// P, which would pause the game, and the NULs around it could start
// extended keys.
TEST_F(RloginE2e, WindowSizeMessagesNeverReachTheGame) {
  dir_.Write("MAP1.TXT", kPlainRoom);
  Visit visit = Arrive("pw", "[FSX]Bob");
  visit.bbs->Send(" ");
  ASSERT_TRUE(visit.bbs->WaitForText("Room:1", 5000)) << visit.bbs->ScreenText();
  ASSERT_TRUE(visit.bbs->WaitForText("@", 2000)) << visit.bbs->ScreenText();
  const int row = HeadRow(*visit.bbs);
  const std::size_t column = visit.bbs->Row(row).find('@');
  visit.bbs->Send("\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"s);
  visit.bbs->Pump(700);
  EXPECT_EQ(HeadRow(*visit.bbs), row) << visit.bbs->ScreenText();
  EXPECT_GT(visit.bbs->Row(row).find('@'), column) << "the 'pede goes on east, unpaused\n" << visit.bbs->ScreenText();
  visit.bbs->HangUp();
  EXPECT_EQ(visit.door->WaitExit(3000), 0);
}

// A refused caller is told one line and the door ends; the door folder is
// as it was.
TEST_F(RloginE2e, RefusedCallersHearOneLineAndNothingChanges) {
  {
    Visit first = Arrive("right", "[FSX]Bob");
    first.bbs->Send("q");
    ASSERT_EQ(first.door->WaitExit(5000), 0);
  }
  const auto before = Folder();
  struct Case {
    const char* what;
    std::string opening;
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"an unknown tag", Opening("right", "[XYZ]Bob"), "This door server does not know your BBS [XYZ].",
       "unknown-board"},
      {"a wrong password", Opening("wrong", "[FSX]Bob"), "Wrong password for Bob [FSX] on this door server.",
       "wrong-password"},
      {"an address not allowed", Opening("", "[FAR]Ann"),
       "Your BBS [FAR] may not call this door server from 127.0.0.1.", "address"},
      {"no [TAG]alias", Opening("right", "Bob"), "Your BBS sent no [TAG]alias for this door server.", "bad-user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit = Connect();
    const auto start = Clock::now();
    visit.bbs->Send(c.opening);
    EXPECT_EQ(visit.door->WaitExit(3000), 0);
    EXPECT_LT(MsSince(start), 1500);
    visit.bbs->Pump(100);
    EXPECT_EQ(visit.bbs->Output(), "\0"s + c.line + "\r\n" + kGoodbye);
    EXPECT_NE(LogLines().at(LogLines().size() - 2).find(std::string("refused reason=") + c.reason),
              std::string::npos);
    EXPECT_EQ(LogLines().back(), "node=1 end reason=refused");
    EXPECT_EQ(Folder(), before);
  }
}

// Openings that are not RLOGIN's end the connection within their limits:
// at the first bad byte, or when five seconds have passed without a whole
// opening. The client is never answered and hears nothing.
TEST_F(RloginE2e, BadOpeningsAreEndedWithinTheirLimits) {
  struct Case {
    const char* what;
    std::function<void(CallerTerminal&)> send;
    const char* reason;
    int minMs;
    int maxMs;
  };
  const Case cases[] = {
      {"no NULs", [](CallerTerminal& bbs) { bbs.Send("Bob [FSX] ansi\r\n"); }, "bad-opening", 0, 1000},
      {"10 MB of name", [](CallerTerminal& bbs) { bbs.Send("\0pw\0"s + std::string(10 << 20, 'B')); },
       "bad-opening", 0, 2000},
      {"nothing", [](CallerTerminal&) {}, "no-opening", 4000, 6500},
      {"a slow drip", nullptr,
       "no-opening", 4000, 6500},
  };
  const auto before = Folder();
  // The visits run side by side, so the waits for the time-outs overlap.
  struct Running {
    Visit visit;
    Clock::time_point start;
  };
  std::vector<Running> running;
  for (const Case& c : cases) {
    running.push_back({Connect(), Clock::now()});
    if (c.send) c.send(*running.back().visit.bbs);
  }
  // The drip: a byte every 0.4 s, from a thread of its own while the test waits.
  const std::string drip = Opening("pw", "[FSX]Bob");
  std::atomic<bool> ended{false};
  std::thread dripper([&] {
    for (char c : drip) {
      if (ended) return;
      running[3].visit.bbs->Send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  });
  for (std::size_t i = 0; i < running.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(running[i].visit.door->WaitExit(8000), 0);
    const int64_t took = MsSince(running[i].start);
    EXPECT_GE(took, cases[i].minMs);
    EXPECT_LE(took, cases[i].maxMs);
  }
  ended = true;
  dripper.join();
  for (std::size_t i = 0; i < running.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    running[i].visit.bbs->Pump(50);
    EXPECT_EQ(running[i].visit.bbs->Output(), "") << "nothing before the answer";
  }
  const std::string log = dir_.Read("door.log");
  for (const Case& c : cases) EXPECT_NE(log.find(std::string("refused reason=") + c.reason), std::string::npos) << log;
  EXPECT_NE(log.find("problem=\"the opening begins with byte 0x42, not a NUL\""), std::string::npos) << log;
  EXPECT_NE(log.find("problem=\"the server user name is longer than 64 bytes\""), std::string::npos) << log;
  // The two that waited out their time ran side by side, each a node of a
  // number of its own.
  std::vector<std::string> waited;
  for (const std::string& line : LogLines()) {
    if (line.find(" refused reason=no-opening") != std::string::npos) waited.push_back(line.substr(0, line.find(' ')));
  }
  ASSERT_EQ(waited.size(), 2u) << log;
  EXPECT_NE(waited[0], waited[1]) << log;
  EXPECT_EQ(Folder(), before);
}

// The caller (or the BBS, or the tunnel) goes away at any moment: the node
// ends within a second, and says so.
TEST_F(RloginE2e, AHangUpAtEveryStepEndsTheNodeWithinASecond) {
  dir_.Write("MAP1.TXT", kPlainRoom);
  struct Case {
    const char* what;
    std::function<void(CallerTerminal&)> upTo;
  };
  const Case cases[] = {
      {"before the opening", [](CallerTerminal& bbs) { bbs.Pump(300); }},
      {"in the middle of the opening", [](CallerTerminal& bbs) {
         bbs.Send("\0secret\0[FS"s);
         bbs.Pump(300);
       }},
      {"right after the opening", [](CallerTerminal& bbs) { bbs.Send(Opening("secret", "[FSX]Eve")); }},
      {"at the title", [](CallerTerminal& bbs) {
         bbs.Send(Opening("secret", "[FSX]Eve"));
         ASSERT_TRUE(bbs.WaitForText(kTitle, 8000)) << bbs.ScreenText();
       }},
      {"in a game", [](CallerTerminal& bbs) {
         bbs.Send(Opening("secret", "[FSX]Eve"));
         ASSERT_TRUE(bbs.WaitForText(kTitle, 8000)) << bbs.ScreenText();
         bbs.Send(" ");
         ASSERT_TRUE(bbs.WaitForText("Room:1", 5000)) << bbs.ScreenText();
       }},
      {"at a refusal", [](CallerTerminal& bbs) { bbs.Send(Opening("wrong", "[FSX]Eve")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit = Connect();
    c.upTo(*visit.bbs);
    const auto hangUp = Clock::now();
    visit.bbs->HangUp();
    EXPECT_EQ(visit.door->WaitExit(3000), 0);
    EXPECT_LT(MsSince(hangUp), 1000);
    const std::string last = LogLines().back();
    EXPECT_TRUE(last == "node=1 end reason=carrier-lost" || last == "node=1 end reason=refused") << last;
  }
}

}  // namespace
}  // namespace skarrow

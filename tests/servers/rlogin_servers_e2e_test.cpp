#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "servers/server_support.h"
#include "support/child_process.h"
#include "support/door_log.h"
#include "support/pty_harness.h"

// The door server as sysops run it: the packaged skarrowpit-rlogin@.service
// under systemd-socket-activate (as skarrowpit-rlogin.socket has systemd
// start it), and inetutils-inetd with the manual's line, each on a loopback
// port of the test's own, behind the wrapper. The BBS's side is Debian's
// rlogin client (rsh-redone-client) on a pty of its own, as a BBS runs it
// for its caller: it sends the local user's name as the client user (the
// password), [TAG]alias as the server user and xterm/38400 as the terminal.

namespace skarrow {
namespace {

constexpr const char* kTitle = "DOOR SERVER TITLE";
// The 'pede runs east for a couple of seconds, then leaves through the door:
// 20 points. A game that pauses never gets there.
constexpr const char* kCorridor =
    "@START DIR=E\r\n"
    "@DOOR CHAR=0 DEST=0\r\n"
    "############\r\n"
    "#S        0#\r\n"
    "############\r\n";

enum class Server { SystemdUnit, Inetd };

struct ServerName {
  std::string operator()(const ::testing::TestParamInfo<Server>& info) const {
    return info.param == Server::SystemdUnit ? "ShippedSystemdUnit" : "InetdLine";
  }
};

class RloginServersE2e : public ServerTest<Server> {
 protected:
  RloginServersE2e() : ServerTest("Rlogin") {}

  void SetUp() override {
    rlogin_ = FirstProgram({"/usr/bin/rsh-redone-rlogin"});
    if (rlogin_.empty()) GTEST_SKIP() << "no rlogin client: apt-get install rsh-redone-client";
    const std::string activate =
        FirstProgram({"/usr/bin/systemd-socket-activate", "/lib/systemd/systemd-socket-activate"});
    const std::string inetd = FirstProgram({"/usr/sbin/inetutils-inetd"});
    if (GetParam() == Server::SystemdUnit && activate.empty()) GTEST_SKIP() << "apt-get install systemd";
    if (GetParam() == Server::Inetd && inetd.empty()) GTEST_SKIP() << "apt-get install inetutils-inetd";

    dir_.Write("door/PEDETITL.TXT", std::string(kTitle) + "\r\npress a key\r\n");
    dir_.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("door/MAP1.TXT", kCorridor);
    dir_.Write("door/BOARDS.TXT",
               "FSX 30 password,127.0.0.1 Fire Station X\r\n"
               "DSB - 127.0.0.1 Dark Side BBS\r\n");
    // inetd passes no environment on: the recipe's line runs the wrapper
    // itself, and this script in its place sets the test's log.
    dir_.Write("skarrow-rlogin", "#!/bin/sh\nexport SKARROW_LOG=" + Path("door.log") + "\nexec " SKARROW_WRAPPER
                                 " -d " + Path("door") + " RLOGIN\n");
    std::filesystem::permissions(Path("skarrow-rlogin"), std::filesystem::perms::owner_all);

    StartServer([&](const std::string& address) {
      if (GetParam() == Server::SystemdUnit) {
        server_ = std::make_unique<ChildProcess>(activate, SocketActivateArguments(address), ServerOptions());
      } else {
        dir_.Write("inetd.conf", address + " " + InetdLine() + "\n");
        server_ = std::make_unique<ChildProcess>(
            inetd, std::vector<std::string>{"-d", "-p", Path("inetd.pid"), Path("inetd.conf")}, ServerOptions());
      }
    });
  }

  // The packaged rlogin units as systemd runs them, on the rlogin port in
  // the units, the service's output on the socket too.
  std::vector<std::string> SocketActivateArguments(const std::string& address) {
    const PackagedUnits units = ReadPackagedUnits("skarrowpit-rlogin");
    EXPECT_EQ(UnitSetting(units.socket, "ListenStream"), "513");
    EXPECT_EQ(UnitSetting(units.service, "StandardOutput"), "socket");
    return skarrow::SocketActivateArguments(units, address, Path("door"), Path("door.log"));
  }

  // The manual's inetd.conf line for the door server, after its service
  // name: with this test's port, user and script for the wrapper.
  std::string InetdLine() {
    const std::string doc = ReadWholeFile(std::string(SKARROW_SOURCE_DIR) + "/data/SKARROW.DOC");
    const std::string recipe = "login stream tcp nowait bbs /usr/games/skarrow-door skarrow-door RLOGIN";
    EXPECT_NE(doc.find("  " + recipe + "\n"), std::string::npos) << "SKARROW.DOC's inetd line for the door server";
    return "stream tcp nowait root " + Path("skarrow-rlogin") + " skarrow-rlogin";
  }

  // The BBS runs Debian's rlogin client for its caller, on the caller's pty.
  std::unique_ptr<PtySession> Call(const std::string& user) {
    return std::make_unique<PtySession>(
        rlogin_, std::vector<std::string>{"-p", std::to_string(port_), "-l", user, "127.0.0.1"}, dir_.path());
  }

  std::vector<std::string> LogLines() const { return NodeLogLines(dir_.Read("door.log")); }

  std::string rlogin_;
};

// Each visit: the title, a game during which the caller's window changes
// size (the client then sends its window-size message, which must not
// pause the game), the high-score table with the board's tag, Q, and the
// client ends with the connection. The first visit keeps the password (the
// client sends the BBS's own user name), the later ones match it.
TEST_P(RloginServersE2e, TheRealClientPlaysAndTheTableShowsTheBoard) {
  for (int run = 1; run <= Runs(); ++run) {
    SCOPED_TRACE("visit " + std::to_string(run));
    auto bbs = Call("[FSX]Bob");
    ASSERT_TRUE(bbs->WaitForText(kTitle, 8000)) << bbs->ScreenText() << "\n" << dir_.Read("server.log");
    bbs->Send(" ");
    ASSERT_TRUE(bbs->WaitForText("Room:1", 5000)) << bbs->ScreenText();
    bbs->Resize(30, 80);
    ASSERT_TRUE(bbs->WaitForText("Press a key to continue..", 10000)) << bbs->ScreenText();
    EXPECT_NE(bbs->ScreenText().find("20 by Bob [FSX] who escaped from room 1"), std::string::npos)
        << bbs->ScreenText();
    bbs->Send("x");
    ASSERT_TRUE(bbs->WaitForText(kTitle)) << bbs->ScreenText();
    bbs->Send("q");
    EXPECT_EQ(bbs->WaitExit(5000), 0) << bbs->ScreenText();
    EXPECT_NE(bbs->Output().find("Returning you to the BBS..."), std::string::npos);
    EXPECT_TRUE(DoorGone(3000));

    const std::vector<std::string> log = LogLines();
    std::vector<std::string> visit;
    for (const std::string& line : log) {
      if (line.find(" start ") != std::string::npos) visit.clear();
      visit.push_back(line);
    }
    ASSERT_GE(visit.size(), 3u) << dir_.Read("door.log");
    EXPECT_EQ(visit[0],
              "node=1 start mode=RLOGIN transport=stdio-socket com=1 baud=38400 caller=\"Bob [FSX]\" minutes=30");
    EXPECT_EQ(visit[1], std::string("node=1 rlogin board=FSX name=\"Fire Station X\" user=\"[FSX]Bob\" "
                                    "peer=127.0.0.1 terminal=\"xterm/38400\" check=\"password,127.0.0.1\" password=") +
                            (run == 1 ? "kept" : "matched"));
    EXPECT_EQ(visit.back(), "node=1 end reason=quit");
  }
  const std::string list = dir_.Read("door/pedescor.dat");
  EXPECT_EQ(list.rfind("20\r\nBob [FSX] who escaped from room 1\r\n", 0), 0u) << list;
}

TEST_P(RloginServersE2e, ARefusedCallerSeesTheOneLineAndTheClientEnds) {
  auto bbs = Call("[XYZ]Bob");
  EXPECT_TRUE(bbs->WaitForText("This door server does not know your BBS [XYZ].", 8000)) << bbs->ScreenText();
  EXPECT_EQ(bbs->WaitExit(5000), 0) << bbs->ScreenText();
  EXPECT_TRUE(DoorGone(3000));
  EXPECT_EQ(LogLines().back(), "node=1 end reason=refused");
  EXPECT_FALSE(std::filesystem::exists(Path("door/pedescor.dat")));
}

// The BBS's client goes away in the middle of a game (the caller hung up on
// the BBS, which ended its client): the door ends at once.
TEST_P(RloginServersE2e, AClientThatGoesEndsTheNode) {
  dir_.Write("door/MAP1.TXT",
             "@START DIR=E\r\n"
             "############################\r\n"
             "#S                         #\r\n"
             "############################\r\n");
  auto bbs = Call("[DSB]Ann");
  ASSERT_TRUE(bbs->WaitForText(kTitle, 8000)) << bbs->ScreenText();
  bbs->Send(" ");
  ASSERT_TRUE(bbs->WaitForText("Room:1", 5000)) << bbs->ScreenText();
  ASSERT_EQ(DoorsIn(Path("door")).size(), 1u);
  const auto hangUp = Clock::now();
  ::kill(bbs->Pid(), SIGKILL);
  bbs->HangUp();
  EXPECT_TRUE(DoorGone(3000));
  RecordProperty("hangup_to_door_gone_ms", static_cast<int>(MsSince(hangUp)));
  EXPECT_LT(MsSince(hangUp), 1000);
  EXPECT_EQ(LogLines().back(), "node=1 end reason=carrier-lost");
}

INSTANTIATE_TEST_SUITE_P(Servers, RloginServersE2e, ::testing::Values(Server::SystemdUnit, Server::Inetd),
                         ServerName());

}  // namespace
}  // namespace skarrow

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/pty_harness.h"
#include "support/test_rooms.h"
#include "servers/server_support.h"

// The door as sysops run it without a BBS, with real servers from Debian's
// packages: inetutils-inetd, inetutils-telnetd, xinetd and socat start it
// behind its wrapper (skarrow-door) on the loopback, and Debian's telnet
// client, on a pty of its own, is the caller. Two more run what ships or
// what the sysop's manual says, word for word: the ExecStart= of the
// packaged skarrowpit@.service under systemd-socket-activate, and OpenSSH's
// sshd with the manual's Match User block, called by the ssh client with a
// key. Each test repeats its visit; the number of visits is
// SKARROW_SERVER_RUNS (3 by default, 20 for the long form).

namespace skarrow {
namespace {

// The indented blocks of one section of SKARROW.DOC (from the line that
// begins with `heading` to the next numbered heading), each without its
// two-blank indent: what the sysop types or pastes.
std::vector<std::string> ManualBlocks(const std::string& heading) {
  std::istringstream in(ReadWholeFile(std::string(SKARROW_SOURCE_DIR) + "/data/SKARROW.DOC"));
  std::vector<std::string> blocks;
  bool inSection = false;
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(heading, 0) == 0) {
      inSection = true;
      continue;
    }
    if (!inSection) continue;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') break;
    if (line.rfind("  ", 0) == 0 && line.size() > 2) {
      if (!inBlock) blocks.emplace_back();
      blocks.back() += line.substr(2) + "\n";
      inBlock = true;
    } else {
      inBlock = false;
    }
  }
  return blocks;
}

// The block of SKARROW.DOC's section `heading` that begins with `start`.
std::string ManualBlock(const std::string& heading, const std::string& start) {
  for (const std::string& block : ManualBlocks(heading)) {
    if (block.rfind(start, 0) == 0) return block;
  }
  return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

enum class Server { Telnetd, Inetd, Xinetd, Socat, SystemdSocket, Sshd };

struct ServerName {
  std::string operator()(const ::testing::TestParamInfo<Server>& info) const {
    switch (info.param) {
      case Server::Telnetd: return "TelnetdOnAPty";
      case Server::Inetd: return "InetdSocketOnStdio";
      case Server::Xinetd: return "XinetdSocketOnStdio";
      case Server::Socat: return "SocatSocketOnStdio";
      case Server::SystemdSocket: return "SystemdUnitSocketOnStdio";
      case Server::Sshd: return "SshdForceCommandOnAPty";
    }
    return "";
  }
};

// The door folder holds small catacombs and a GENDOR0.TXT for a caller on
// COM1 (GENERIC mode asks the name). The server starts a script that the
// sysop's recipe would be (here it also sets the test's clock) and that runs
// the wrapper.
class ServersE2e : public ServerTest<Server> {
 protected:
  void SetUp() override {
    telnet_ = FirstProgram({"/usr/bin/inetutils-telnet", "/usr/bin/telnet"});
    if (telnet_.empty()) GTEST_SKIP() << "no telnet client: apt-get install inetutils-telnet";
    fakeTime_ = FakeTimeLibrary();
    if (fakeTime_.empty()) GTEST_SKIP() << "no libfaketime: apt-get install libfaketime";
    const std::string inetd = FirstProgram({"/usr/sbin/inetutils-inetd"});
    const std::string telnetd = FirstProgram({"/usr/sbin/telnetd", "/usr/sbin/in.telnetd"});
    const std::string xinetd = FirstProgram({"/usr/sbin/xinetd"});
    const std::string socat = FirstProgram({"/usr/bin/socat"});
    const std::string activate =
        FirstProgram({"/usr/bin/systemd-socket-activate", "/lib/systemd/systemd-socket-activate"});
    const std::string sshd = FirstProgram({"/usr/sbin/sshd"});
    ssh_ = FirstProgram({"/usr/bin/ssh"});
    const std::string keygen = FirstProgram({"/usr/bin/ssh-keygen"});
    const bool needsInetd = GetParam() == Server::Telnetd || GetParam() == Server::Inetd;
    if (needsInetd && inetd.empty()) GTEST_SKIP() << "apt-get install inetutils-inetd";
    if (GetParam() == Server::Telnetd && telnetd.empty()) GTEST_SKIP() << "apt-get install inetutils-telnetd";
    if (GetParam() == Server::Xinetd && xinetd.empty()) GTEST_SKIP() << "apt-get install xinetd";
    if (GetParam() == Server::Socat && socat.empty()) GTEST_SKIP() << "apt-get install socat";
    if (GetParam() == Server::SystemdSocket && activate.empty()) GTEST_SKIP() << "apt-get install systemd";
    if (GetParam() == Server::Sshd) {
      if (sshd.empty()) GTEST_SKIP() << "apt-get install openssh-server";
      if (ssh_.empty() || keygen.empty()) GTEST_SKIP() << "apt-get install openssh-client";
      // The sshd runs in a mount namespace of its own, with a scratch /etc
      // for the bbs user that the manual's commands make and change.
      if (::geteuid() != 0) GTEST_SKIP() << "needs root: sshd, and a mount namespace with a scratch /etc";
      closedLine_ = "Connection to 127.0.0.1 closed.";
    }

    dir_.Write("door/PEDETITL.TXT", "SERVER TITLE\r\npress a key\r\n");
    dir_.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("door/MAP1.TXT", kPlainRoom);
    GiveMinutes(30);
    SetClock(0);
    const std::string script = Path("skarrow-line");
    dir_.Write("skarrow-line",
               "#!/bin/sh\n"
               "export LD_PRELOAD=" + fakeTime_ + " FAKETIME_TIMESTAMP_FILE=" + Path("faketime.rc") +
                   " FAKETIME_NO_CACHE=1\n"
                   "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"\n"
                   "export SKARROW_LOG=" + Path("door.log") + "\n"
                   "exec " SKARROW_WRAPPER " -d " + Path("door") + " GENERIC\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    if (GetParam() == Server::Sshd) {
      ASSERT_EQ(Run(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", Path("host_key")}), 0);
      ASSERT_EQ(Run(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", Path("caller")}), 0);
      WriteSshdScript();
    }

    StartServer([&](const std::string& address) {
      const ChildProcess::Options options = ServerOptions();
      switch (GetParam()) {
        case Server::Telnetd:
          dir_.Write("inetd.conf", address + " stream tcp nowait root " + telnetd + " telnetd -E " + script + "\n");
          server_ = std::make_unique<ChildProcess>(
              inetd, std::vector<std::string>{"-d", "-p", Path("inetd.pid"), Path("inetd.conf")}, options);
          break;
        case Server::Inetd:
          dir_.Write("inetd.conf", address + " stream tcp nowait root " + script + " skarrow-line\n");
          server_ = std::make_unique<ChildProcess>(
              inetd, std::vector<std::string>{"-d", "-p", Path("inetd.pid"), Path("inetd.conf")}, options);
          break;
        case Server::Xinetd:
          dir_.Write("xinetd.conf", "service skarrow\n{\n  type = UNLISTED\n  port = " + std::to_string(port_) +
                                        "\n  bind = 127.0.0.1\n  socket_type = stream\n  protocol = tcp\n"
                                        "  wait = no\n  user = root\n  server = " + script + "\n}\n");
          server_ = std::make_unique<ChildProcess>(
              xinetd,
              std::vector<std::string>{"-dontfork", "-f", Path("xinetd.conf"), "-pidfile", Path("xinetd.pid")},
              options);
          break;
        case Server::Socat:
          server_ = std::make_unique<ChildProcess>(
              socat,
              std::vector<std::string>{"TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
                                       "EXEC:" + script + ",nofork"},
              options);
          break;
        case Server::SystemdSocket:
          server_ = std::make_unique<ChildProcess>(
              activate, SocketActivateArguments(ReadPackagedUnits("skarrowpit"), address, Path("door"), Path("door.log")),
              options);
          break;
        case Server::Sshd:
          WriteSshdConfig();
          server_ = std::make_unique<ChildProcess>("/usr/bin/unshare",
                                                   std::vector<std::string>{"-m", "--propagation", "private", "sh",
                                                                            Path("sshd-in-namespace")},
                                                   options);
          break;
      }
    });
  }

  // Runs a program to its end: its exit code.
  int Run(const std::string& binary, const std::vector<std::string>& args) {
    ChildProcess child(binary, args, ServerOptions());
    return child.WaitExit(20000);
  }

  // The script that the sshd test's mount namespace runs: a scratch /etc
  // over the real one and an empty /srv, the bbs user made as the manual's
  // section 3.3 makes it, then the commands of its section 6.9 as written
  // (in this folder, which holds the caller's key caller.pub), and sshd.
  void WriteSshdScript() {
    const std::string commands = ManualBlock("6.9 sshd", "usermod ");
    ASSERT_NE(commands, "") << "SKARROW.DOC's section 6.9 has no usermod command";
    dir_.Write("sshd-in-namespace",
               "set -eu\n"
               "cd " + dir_.path() + "\n"
               "rm -rf etc && mkdir -p etc/upper etc/work\n"
               "mount -t overlay overlay -o lowerdir=/etc,upperdir=$PWD/etc/upper,workdir=$PWD/etc/work /etc\n"
               "mount -t tmpfs -o mode=755 tmpfs /srv\n"
               "adduser --quiet --system --group --home /srv/bbs bbs\n" +
                   commands +
                   "chown -R bbs:bbs door\n"
                   "touch door.log && chown bbs:bbs door.log\n"
                   "mkdir -p /run/sshd\n"
                   "exec /usr/sbin/sshd -D -e -f " + Path("sshd_config") + "\n");
  }

  // A sshd of the test's own: its port, its host key, no PAM (a sshd with
  // PAM leaves a locked user in; one without refuses it), the door folder in
  // the session's environment, then the manual's Match block as written but
  // for the wrapper of this build. The caller's client knows the host key.
  void WriteSshdConfig() {
    const std::string match = ManualBlock("6.9 sshd", "Match User bbs");
    ASSERT_NE(match, "") << "SKARROW.DOC's section 6.9 has no Match User bbs block";
    ASSERT_NE(match.find(std::string("ForceCommand ") + kInstalledWrapper), std::string::npos) << match;
    const std::string config[] = {
        "Port " + std::to_string(port_),
        "ListenAddress 127.0.0.1",
        "HostKey " + Path("host_key"),
        "PidFile " + Path("sshd.pid"),
        "UsePAM no",
        "SetEnv SKARROW_DIR=" + Path("door") + " SKARROW_LOG=" + Path("door.log"),
    };
    std::string text;
    for (const std::string& line : config) text += line + "\n";
    dir_.Write("sshd_config", text + Replaced(match, kInstalledWrapper, SKARROW_WRAPPER));
    dir_.Write("known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + dir_.Read("host_key.pub"));
  }

  // The caller's client: Debian's telnet, or ssh with the caller's key
  // logging in as bbs.
  std::unique_ptr<PtySession> Client() {
    if (GetParam() == Server::Sshd) {
      return std::make_unique<PtySession>(
          ssh_,
          std::vector<std::string>{"-F", "/dev/null", "-p", std::to_string(port_), "-i", Path("caller"), "-o",
                                   "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes",
                                   "-o", "UserKnownHostsFile=" + Path("known_hosts"), "-o",
                                   "GlobalKnownHostsFile=/dev/null", "bbs@127.0.0.1"},
          dir_.path());
    }
    return std::make_unique<PtySession>(telnet_, std::vector<std::string>{"127.0.0.1", std::to_string(port_)},
                                        dir_.path());
  }
  void GiveMinutes(int minutes) {
    dir_.Write("door/GENDOR0.TXT", "THE PIT BBS\r\nSYSOP\r\nCOM1\r\n" + std::to_string(minutes) + "\r\n");
  }
  // The door's clock runs `seconds` ahead of the real one from now on.
  void SetClock(int seconds) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%+d\n", seconds);
    dir_.Write("faketime.rc", offset);
  }

  // A caller dials in with telnet: the name question, the name, the title.
  std::unique_ptr<PtySession> Dial() {
    auto caller = Client();
    if (!WaitForOutput(*caller, "Please enter your name: ", 8000)) return caller;
    caller->Send("Jo\r");
    caller->WaitForText("press a key", 5000);
    return caller;
  }

  static bool WaitForOutput(PtySession& session, std::string_view text, int timeoutMs) {
    const auto start = Clock::now();
    while (session.Output().find(text) == std::string::npos) {
      if (MsSince(start) >= timeoutMs) return false;
      session.Pump(20);
    }
    return true;
  }

  // The end of a visit as the caller sees it: `first` (what made the door
  // end), the clear with the cursor's home, the return line at the top left
  // of the client's screen (an xterm-like one, which does not home on a clear
  // by itself), then the client's own line for the closed connection, and the
  // client ends. Gives what went wrong, if anything.
  std::string LastScreen(PtySession& caller, std::string_view first) const {
    const std::size_t from = caller.Output().size();
    if (!WaitForOutput(caller, closedLine_, 12000)) return "the connection did not close";
    caller.WaitExit(3000);
    const std::string& shown = caller.Output();
    const std::size_t reason = first.empty() ? from : shown.find(first, from);
    if (reason == std::string::npos) return "no \"" + std::string(first) + "\"";
    const std::size_t clear = shown.find("\x1b[2J\x1b[H", reason);
    const std::size_t back = shown.find("Returning you to the BBS...\r\n\r\n", reason);
    const std::size_t closed = shown.find(closedLine_, reason);
    if (clear == std::string::npos || back == std::string::npos) return "the last screen never came";
    if (!(clear < back && back < closed)) return "the last screen came out of order";
    if (caller.Row(0) != "Returning you to the BBS...") return "the return line is not at the top left";
    return "";
  }

  // Runs() visits, each ended at the title by `end`: every time the last
  // screen follows `reason` on the caller's screen and the door ends.
  void EveryVisitEndsWith(const std::function<void(PtySession&)>& end, std::string_view reason) {
    int reached = 0;
    for (int run = 1; run <= Runs(); ++run) {
      SCOPED_TRACE("visit " + std::to_string(run));
      SetClock(0);
      auto caller = Dial();
      ASSERT_TRUE(caller->WaitForText("SERVER TITLE", 1000)) << caller->ScreenText() << "\n" << dir_.Read("server.log");
      end(*caller);
      const std::string fault = LastScreen(*caller, reason);
      EXPECT_EQ(fault, "") << caller->ScreenText();
      reached += fault.empty() ? 1 : 0;
      EXPECT_TRUE(DoorGone(3000));
    }
    RecordProperty("visits_whose_last_screen_arrived", reached);
  }

  // A caller plays a little and hangs up in the middle of the game: the
  // door ends at once, and its log names the line as the door found it.
  void PlayAndHangUp() {
    auto caller = Dial();
    ASSERT_TRUE(caller->WaitForText("SERVER TITLE", 1000)) << caller->ScreenText() << "\n" << dir_.Read("server.log");
    // The name shows once, as the door echoes it: the client echoes nothing
    // itself.
    const std::string& shown = caller->Output();
    EXPECT_EQ(shown.find("Jo"), shown.rfind("Jo")) << shown;
    caller->Send(" ");
    ASSERT_TRUE(caller->WaitForText("Room:1", 5000)) << caller->ScreenText();
    ASSERT_TRUE(caller->WaitForText("@", 2000)) << caller->ScreenText();
    const int startRow = HeadRow(*caller);
    caller->Send("2");
    const auto start = Clock::now();
    while (HeadRow(*caller) <= startRow + 1 && MsSince(start) < 4000) caller->Pump(100);
    EXPECT_GT(HeadRow(*caller), startRow + 1) << "the caller's key steers\n" << caller->ScreenText();
    ASSERT_EQ(DoorsIn(Path("door")).size(), 1u);

    // The caller's client goes away in the middle of the game.
    const auto hangUp = Clock::now();
    ::kill(caller->Pid(), SIGKILL);
    caller->HangUp();
    EXPECT_TRUE(DoorGone(3000));
    RecordProperty("hangup_to_door_gone_ms", static_cast<int>(MsSince(hangUp)));
    EXPECT_LT(MsSince(hangUp), 2500);

    // The door's log (SKARROW_LOG through the wrapper) names the line as the
    // door found it: the pty of telnetd or sshd, or the server's TCP socket
    // spoken to as telnet.
    std::istringstream log(dir_.Read("door.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find("node=")));
    ASSERT_GE(lines.size(), 3u);
    const bool onAPty = GetParam() == Server::Telnetd || GetParam() == Server::Sshd;
    const char* transport = onAPty ? "stdio" : "stdio-socket";
    // The only node of this door of its own is node 1.
    EXPECT_EQ(lines[0], std::string("node=1 start mode=GENERIC transport=") + transport +
                            " com=1 baud=0 caller=\"\" minutes=30");
    EXPECT_EQ(lines[1], "node=1 name caller=\"Jo\"");
    EXPECT_EQ(lines.back().find("node=1 end reason="), 0u) << lines.back();
  }

  // The node that each caller's name went with, from the door's log.
  std::map<std::string, int> NodesByName() const {
    std::map<std::string, int> nodes;
    std::istringstream log(dir_.Read("door.log"));
    for (std::string line; std::getline(log, line);) {
      const std::size_t at = line.find("node=");
      const std::size_t name = line.find(" name caller=\"", at);
      if (at == std::string::npos || name == std::string::npos) continue;
      const std::size_t from = name + 14;
      nodes[line.substr(from, line.find('"', from) - from)] = std::atoi(line.c_str() + at + 5);
    }
    return nodes;
  }

  // skarrow-monitor run by the sysop with the door's node folder: what it showed.
  std::string RunMonitor(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--dir", Path("door/.nodes")};
    all.insert(all.end(), args.begin(), args.end());
    PtySession monitor(SKARROW_MONITOR, all, dir_.path());
    if (args.empty()) {
      EXPECT_EQ(monitor.WaitExit(5000), 0);
      std::string list = monitor.ScreenText();
      while (!list.empty() && list.back() == '\n') list.pop_back();
      return list;
    }
    // Watching: the node's screen, then Ctrl-] detaches.
    monitor.WaitForText("F1] More", 5000);
    monitor.Pump(100);
    const std::string screen = monitor.ScreenText();
    monitor.Send("\x1d");
    EXPECT_EQ(monitor.WaitExit(5000), 0);
    return screen;
  }

  std::string telnet_;
  std::string ssh_;
  std::string closedLine_ = "Connection closed by foreign host.";
  std::string fakeTime_;
};

TEST_P(ServersE2e, TheLastScreenAfterQReachesTheCaller) {
  // One key without Enter reaches the door: the client is in character mode.
  EveryVisitEndsWith([](PtySession& caller) { caller.Send("Q"); }, "");
}

// An idle door sleeps until the moment its time checks are due by its clock
// when the wait began; a clock moved on meanwhile does not wake it. A key
// does, and the time checks come before the key is taken.
TEST_P(ServersE2e, TheLastScreenAfterTheTimeLimitReachesTheCaller) {
  GiveMinutes(1);
  EveryVisitEndsWith(
      [this](PtySession& caller) {
        SetClock(61);
        caller.Send(" ");
      },
      "Time limit exceeded. Returning to the BBS.");
}

TEST_P(ServersE2e, TheLastScreenAfterInactivityReachesTheCaller) {
  EveryVisitEndsWith(
      [this](PtySession& caller) {
        SetClock(181);
        caller.Send(" ");
      },
      "No user input for 3 minutes. Returning to the BBS.");
}

TEST_P(ServersE2e, ACallerPlaysAndHangsUp) { PlayAndHangUp(); }

INSTANTIATE_TEST_SUITE_P(Servers, ServersE2e,
                         ::testing::Values(Server::Telnetd, Server::Inetd, Server::Xinetd, Server::Socat), ServerName());

// A door of its own numbers its nodes: three callers who dial in at once
// are nodes 1, 2 and 3 in the log, in skarrow-monitor's list and for
// skarrow-monitor N; once node 1's caller has left, the next caller is node 1.
using NodeNumbersE2e = ServersE2e;

TEST_P(NodeNumbersE2e, ThreeCallersAtOnceAreNodes1To3AndANewCallerTakesTheNumberLeftFree) {
  const std::string names[] = {"Ann", "Bob", "Cy"};
  std::vector<std::unique_ptr<PtySession>> callers;
  for (int i = 0; i < 3; ++i) callers.push_back(Client());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WaitForOutput(*callers[i], "Please enter your name: ", 8000)) << dir_.Read("server.log");
    callers[i]->Send(names[i] + "\r");
  }
  for (auto& caller : callers) ASSERT_TRUE(caller->WaitForText("SERVER TITLE", 5000)) << caller->ScreenText();
  ASSERT_EQ(DoorsIn(Path("door")).size(), 3u);

  std::map<std::string, int> nodes = NodesByName();
  ASSERT_EQ(nodes.size(), 3u) << dir_.Read("door.log");
  std::set<int> numbers;
  for (const auto& [name, node] : nodes) numbers.insert(node);
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3})) << dir_.Read("door.log");

  const std::string list = RunMonitor({});
  std::cout << "skarrow-monitor, three callers:\n" << list << "\n";
  for (const auto& [name, node] : nodes) {
    SCOPED_TRACE(name);
    char row[8];
    std::snprintf(row, sizeof row, "\n%4d ", node);
    const std::size_t at = ("\n" + list).find(row);
    ASSERT_NE(at, std::string::npos) << list;
    EXPECT_NE(("\n" + list).substr(at, 80).find(" " + name + " "), std::string::npos) << list;
    // skarrow-monitor N watches that caller's node: its bar names the caller.
    const std::string screen = RunMonitor({"--view", std::to_string(node)});
    EXPECT_NE(screen.find(" " + name + " "), std::string::npos) << screen;
  }

  // Node 1's caller leaves; the next caller is node 1 again.
  std::size_t first = 0;
  while (nodes.at(names[first]) != 1) ++first;
  callers[first]->Send("Q");
  EXPECT_EQ(LastScreen(*callers[first], ""), "");
  const auto start = Clock::now();
  while (DoorsIn(Path("door")).size() != 2 && MsSince(start) < 3000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(DoorsIn(Path("door")).size(), 2u);
  auto next = Dial();
  ASSERT_TRUE(next->WaitForText("SERVER TITLE", 1000)) << next->ScreenText();
  EXPECT_EQ(NodesByName()["Jo"], 1) << dir_.Read("door.log");
  std::cout << "skarrow-monitor, after " << names[first] << " left and Jo came:\n" << RunMonitor({}) << "\n";
}

INSTANTIATE_TEST_SUITE_P(Servers, NodeNumbersE2e, ::testing::Values(Server::Inetd), ServerName());

// The units that the package ships and the sshd recipe of the manual, run as
// they are written: the last screen after Q, and a game and a hang-up.
using RecipesE2e = ServersE2e;

TEST_P(RecipesE2e, TheLastScreenAfterQReachesTheCaller) {
  EveryVisitEndsWith([](PtySession& caller) { caller.Send("Q"); }, "");
}

TEST_P(RecipesE2e, ACallerPlaysAndHangsUp) { PlayAndHangUp(); }

INSTANTIATE_TEST_SUITE_P(Servers, RecipesE2e, ::testing::Values(Server::SystemdSocket, Server::Sshd), ServerName());

}  // namespace
}  // namespace skarrow

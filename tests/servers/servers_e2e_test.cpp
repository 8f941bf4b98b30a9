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
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/pty_harness.h"
#include "support/test_rooms.h"

// The door as sysops run it without a BBS, with real servers from Debian's
// packages: inetutils-inetd, inetutils-telnetd, xinetd and socat start it
// behind its wrapper (skarrow-door) on the loopback, and Debian's telnet
// client, on a pty of its own, is the caller. Each test repeats its visit; the number of
// visits is SKARROW_SERVER_RUNS (3 by default, 20 for the long form).

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int Runs() {
  const char* runs = std::getenv("SKARROW_SERVER_RUNS");
  const int n = runs != nullptr ? std::atoi(runs) : 0;
  return n > 0 ? n : 3;
}

std::string FirstProgram(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// libfaketime moves the door's wall clock when the test writes a new offset
// into a file: the time limit and the inactivity limit come in a moment,
// while every wait of the door (the boxes, the last screen's) stays real.
std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

// A loopback port that nothing listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Whether a socket listens on 127.0.0.1:port (from /proc, so that asking
// starts no door).
bool Listening(int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;
  }
  return false;
}

// The doors running in `folder`: the processes of the door's program whose
// working folder it is.
std::vector<int> DoorsIn(const std::string& folder) {
  std::vector<int> pids;
  std::error_code error;
  const std::filesystem::path door = std::filesystem::canonical(SKARROW_BINARY, error);
  const std::filesystem::path where = std::filesystem::canonical(folder, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) == door &&
        std::filesystem::read_symlink(entry.path() / "cwd", gone) == where) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

enum class Server { Telnetd, Inetd, Xinetd, Socat };

struct ServerName {
  std::string operator()(const ::testing::TestParamInfo<Server>& info) const {
    switch (info.param) {
      case Server::Telnetd: return "TelnetdOnAPty";
      case Server::Inetd: return "InetdSocketOnStdio";
      case Server::Xinetd: return "XinetdSocketOnStdio";
      case Server::Socat: return "SocatSocketOnStdio";
    }
    return "";
  }
};

// The door folder holds small catacombs and a GENDOR0.TXT for a caller on
// COM1 (GENERIC mode asks the name). The server starts a script that the
// sysop's recipe would be (here it also sets the test's clock) and that runs
// the wrapper.
class ServersE2e : public ::testing::TestWithParam<Server> {
 protected:
  ServersE2e() : dir_(Name()) {}

  static std::string Name() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    return name;
  }

  void SetUp() override {
    telnet_ = FirstProgram({"/usr/bin/inetutils-telnet", "/usr/bin/telnet"});
    if (telnet_.empty()) GTEST_SKIP() << "no telnet client: apt-get install inetutils-telnet";
    fakeTime_ = FakeTimeLibrary();
    if (fakeTime_.empty()) GTEST_SKIP() << "no libfaketime: apt-get install libfaketime";
    const std::string inetd = FirstProgram({"/usr/sbin/inetutils-inetd"});
    const std::string telnetd = FirstProgram({"/usr/sbin/telnetd", "/usr/sbin/in.telnetd"});
    const std::string xinetd = FirstProgram({"/usr/sbin/xinetd"});
    const std::string socat = FirstProgram({"/usr/bin/socat"});
    const bool needsInetd = GetParam() == Server::Telnetd || GetParam() == Server::Inetd;
    if (needsInetd && inetd.empty()) GTEST_SKIP() << "apt-get install inetutils-inetd";
    if (GetParam() == Server::Telnetd && telnetd.empty()) GTEST_SKIP() << "apt-get install inetutils-telnetd";
    if (GetParam() == Server::Xinetd && xinetd.empty()) GTEST_SKIP() << "apt-get install xinetd";
    if (GetParam() == Server::Socat && socat.empty()) GTEST_SKIP() << "apt-get install socat";

    dir_.Write("door/PEDETITL.TXT", "SERVER TITLE\r\npress a key\r\n");
    dir_.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("door/MAP1.TXT", kPlainRoom);
    GiveMinutes(30);
    SetClock(0);
    const std::string script = Path("skarrow-line");
    dir_.Write("skarrow-line",
               "#!/bin/sh\n"
               "export LD_PRELOAD=" + fakeTime_ + " FAKETIME_TIMESTAMP_FILE=" + Path("faketime.rc") +
                   " FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 DONT_FAKE_MONOTONIC=1\n"
                   "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"\n"
                   "export SKARROW_LOG=" + Path("door.log") + "\n"
                   "exec " SKARROW_WRAPPER " -d " + Path("door") + " GENERIC\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    for (int attempt = 0; attempt < 3 && !Started(); ++attempt) {
      port_ = FreePort();
      const std::string address = "127.0.0.1:" + std::to_string(port_);
      ChildProcess::Options options{dir_.path(), -1, Path("server.log"), {}};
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
      }
      const auto start = Clock::now();
      while (!Listening(port_) && server_->Running() && MsSince(start) < 3000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    ASSERT_TRUE(Started()) << dir_.Read("server.log");
  }

  void TearDown() override {
    for (int pid : DoorsIn(Path("door"))) ::kill(pid, SIGKILL);
    if (server_) server_->Stop();
  }

  bool Started() const { return server_ != nullptr && Listening(port_); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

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
    auto caller = std::make_unique<PtySession>(telnet_, std::vector<std::string>{"127.0.0.1", std::to_string(port_)},
                                               dir_.path());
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
  // end), the clear, the return line, then telnet's own line for the closed
  // connection, and the client ends. Gives what went wrong, if anything.
  static std::string LastScreen(PtySession& caller, std::string_view first) {
    const std::size_t from = caller.Output().size();
    if (!WaitForOutput(caller, "Connection closed by foreign host.", 12000)) return "the connection did not close";
    caller.WaitExit(3000);
    const std::string& shown = caller.Output();
    const std::size_t reason = first.empty() ? from : shown.find(first, from);
    if (reason == std::string::npos) return "no \"" + std::string(first) + "\"";
    const std::size_t clear = shown.find("\x1b[2J", reason);
    const std::size_t back = shown.find("Returning you to the BBS...\r\n\r\n", reason);
    const std::size_t closed = shown.find("Connection closed by foreign host.", reason);
    if (clear == std::string::npos || back == std::string::npos) return "the last screen never came";
    if (!(clear < back && back < closed)) return "the last screen came out of order";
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

  // The door ended: no door runs in the folder any more.
  bool DoorGone(int timeoutMs) {
    const auto start = Clock::now();
    while (!DoorsIn(Path("door")).empty()) {
      if (MsSince(start) >= timeoutMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  ScratchDir dir_;
  std::string telnet_;
  std::string fakeTime_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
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

TEST_P(ServersE2e, ACallerPlaysAndHangsUp) {
  auto caller = Dial();
  ASSERT_TRUE(caller->WaitForText("SERVER TITLE", 1000)) << caller->ScreenText();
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

  // The caller's telnet goes away in the middle of the game.
  const auto hangUp = Clock::now();
  ::kill(caller->Pid(), SIGKILL);
  caller->HangUp();
  EXPECT_TRUE(DoorGone(3000));
  RecordProperty("hangup_to_door_gone_ms", static_cast<int>(MsSince(hangUp)));
  EXPECT_LT(MsSince(hangUp), 2500);

  // The door's log (SKARROW_LOG through the wrapper) names the line as the
  // door found it: telnetd's pty, or the server's TCP socket spoken to as telnet.
  std::istringstream log(dir_.Read("door.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find("node=")));
  ASSERT_GE(lines.size(), 3u);
  const char* transport = GetParam() == Server::Telnetd ? "stdio" : "stdio-socket";
  EXPECT_EQ(lines[0], std::string("node=0 start mode=GENERIC transport=") + transport +
                          " com=1 baud=0 caller=\"\" minutes=30");
  EXPECT_EQ(lines[1], "node=0 name caller=\"Jo\"");
  EXPECT_EQ(lines.back().find("node=0 end reason="), 0u) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Servers, ServersE2e,
                         ::testing::Values(Server::Telnetd, Server::Inetd, Server::Xinetd, Server::Socat), ServerName());

}  // namespace
}  // namespace skarrow

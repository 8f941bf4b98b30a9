#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// A small set of text screens of our own, so the tests do not lean on the
// bundled catacombs. The title holds CP437 block glyphs (176, 219).
class SpineE2e : public ::testing::Test {
 protected:
  SpineE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "TITLE SCREEN OF THE PIT\r\n\xB0\xDB\xB0 press a key\r\n");
    dir_.Write("GENINFO1.TXT", "INFO PAGE ONE\n");
    dir_.Write("GENINFO2.TXT", "INFO PAGE TWO\n");
    dir_.Write("GENINFO3.TXT", "INFO PAGE THREE\n");
    dir_.Write("PEDEINS1.TXT", "HOW TO PLAY ONE\n");
    dir_.Write("PEDEINS2.TXT", "HOW TO PLAY TWO\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\n");
  }

  // Each step: the key to press and the text the screen must then show.
  void Walk(PtySession& s, std::initializer_list<std::pair<const char*, const char*>> steps) {
    for (const auto& [key, text] : steps) {
      SCOPED_TRACE(std::string("after key '") + key + "' expecting " + text);
      s.Send(key);
      ASSERT_TRUE(s.WaitForText(text)) << s.ScreenText();
    }
  }

  ScratchDir dir_;
};

TEST_F(SpineE2e, TitleMenuWalksItsScreensAndQuits) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  // Wait for the title's last line, so the whole screen has arrived.
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  EXPECT_EQ(s.Row(0), "TITLE SCREEN OF THE PIT");
  // The local copy shows CP437 as its glyphs on a UTF-8 terminal.
  EXPECT_EQ(s.Cell(0, 1), "\u2591");
  EXPECT_EQ(s.Cell(1, 1), "\u2588");
  EXPECT_FALSE(s.TerminalRestored()) << "the keyboard should be in raw mode while the door runs";

  Walk(s, {{"?", "INFO PAGE ONE"}, {"x", "INFO PAGE TWO"}, {"x", "INFO PAGE THREE"}, {"x", "TITLE SCREEN"}});
  Walk(s, {{"i", "HOW TO PLAY ONE"}, {"\r", "HOW TO PLAY TWO"}, {" ", "TITLE SCREEN"}});
  // Cursor keys and other sequences are no choice: the title stays.
  s.Send("\x1b[A\x1bOB");
  s.Pump(300);
  EXPECT_NE(s.ScreenText().find("TITLE SCREEN"), std::string::npos);
  EXPECT_EQ(s.ScreenText().find("INFO PAGE"), std::string::npos);

  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_TRUE(s.TerminalRestored());
  EXPECT_EQ(s.Output().find("Returning you to the BBS"), std::string::npos);
}

TEST_F(SpineE2e, UsageScreenEndsAtOnceOnAKey) {
  PtySession s(SKARROW_BINARY, {}, dir_.path());
  ASSERT_TRUE(s.WaitForText("Press a key, or just wait")) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("C> skarrow <DoorMode>"), std::string::npos);
  const auto start = std::chrono::steady_clock::now();
  s.Send("k");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_TRUE(s.TerminalRestored());
}

TEST_F(SpineE2e, UsageScreenCountsDownOneNumberEachSecond) {
  PtySession s(SKARROW_BINARY, {}, dir_.path());
  ASSERT_TRUE(s.WaitForText("just wait 30 seconds")) << s.ScreenText();
  const auto start = std::chrono::steady_clock::now();
  for (const char* next : {"just wait 29 seconds", "just wait 28 seconds", "just wait 27 seconds"}) {
    SCOPED_TRACE(next);
    // Each number stays one second, none is skipped or held for two.
    EXPECT_TRUE(s.WaitForText(next, 1300)) << s.ScreenText();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3300));
  s.Send("k");
  EXPECT_EQ(s.WaitExit(5000), 0);
}

TEST_F(SpineE2e, SigtermAtTheTitleLeavesThroughTheExitRoutine) {
  PtySession s(SKARROW_BINARY, {"local"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("TITLE SCREEN OF THE PIT")) << s.ScreenText();
  ::kill(s.Pid(), SIGTERM);
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_TRUE(s.TerminalRestored());
  EXPECT_NE(s.Output().find("** Carrier lost on COM0 **"), std::string::npos);
}

TEST_F(SpineE2e, EverySignalWayOutPutsTheTerminalBack) {
  struct Case {
    const char* what;
    std::vector<int> signals;
    bool exitZero;  // a hang-up leaves through the exit routine; a crash does not
  };
  const Case cases[] = {
      {"SIGHUP", {SIGHUP}, true},
      {"SIGINT", {SIGINT}, true},
      {"a second SIGTERM", {SIGTERM, SIGTERM}, true},
      {"SIGSEGV", {SIGSEGV}, false},
      {"SIGABRT", {SIGABRT}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
    ASSERT_TRUE(s.WaitForText("TITLE SCREEN OF THE PIT")) << s.ScreenText();
    ASSERT_FALSE(s.TerminalRestored());
    for (int signal : c.signals) ::kill(s.Pid(), signal);
    const int code = s.WaitExit(5000);
    if (c.exitZero) {
      EXPECT_EQ(code, 0);
    }
    EXPECT_TRUE(s.TerminalRestored());
    // The node's socket for the sysop's monitor goes with it, whichever way.
    EXPECT_TRUE(NodeFolderSockets(dir_.path() + "/.nodes").empty());
  }
}

TEST_F(SpineE2e, EscapeAloneIsAKeyAndFunctionKeysAreNoChoice) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("TITLE SCREEN OF THE PIT")) << s.ScreenText();
  // F1 pages the sysop bar and is no choice; the lone ESC after it is a key
  // (no choice either); "?" then still works.
  s.Send("\x1bOP");
  s.Pump(200);
  s.Send("\x1b");
  s.Pump(200);
  Walk(s, {{"?", "INFO PAGE ONE"}});
  ::kill(s.Pid(), SIGHUP);
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_TRUE(s.TerminalRestored());
}

// Total CPU time (user + system) of a process in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

TEST_F(SpineE2e, NoTerminalMeansNoKeysAndNoSpinning) {
  const std::string out = dir_.path() + "/screen.out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int screen = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(screen, 1);
    ::dup2(screen, 2);
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    ::execl(SKARROW_BINARY, SKARROW_BINARY, "LOCAL", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long used = CpuTicks(pid) - before;
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the door must keep waiting at the title";
  // A clock tick is 10 ms: a spinning loop would use about 300 of them.
  EXPECT_LE(used, 3) << "CPU ticks used while idle";
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(WIFEXITED(status)) << "no exit after SIGTERM";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(dir_.Read("screen.out").find("TITLE SCREEN OF THE PIT"), std::string::npos);
}

// Nanoseconds a process has spent on a processor (finer than clock ticks).
int64_t RunNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  in >> ns;
  return ns;
}

// Started with standard descriptors closed (`skarrow LOCAL <&- >&-`, or a BBS
// that closes them), the door puts /dev/null in their place and waits at the
// title as cheaply as any other node: under 0.1 % of a processor.
TEST_F(SpineE2e, ClosedStandardDescriptorsLeaveTheIdleWaitAsleep) {
  struct Case {
    const char* what;
    std::vector<int> closed;
    pid_t pid = -1;
    int64_t ns = 0;
  } cases[] = {
      {"input and output closed", {0, 1}},
      {"input closed", {0}},
      {"all three closed", {0, 1, 2}},
  };
  for (Case& c : cases) {
    c.pid = ::fork();
    if (c.pid == 0) {
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      for (int fd : c.closed) ::close(fd);
      ::execl(SKARROW_BINARY, SKARROW_BINARY, "LOCAL", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(c.pid, 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  for (Case& c : cases) c.ns = RunNs(c.pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int64_t elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t used = RunNs(c.pid) - c.ns;
    RecordProperty(std::string("idle_ns_") + std::to_string(c.closed.size()), std::to_string(used));
    EXPECT_LT(used * 1000, elapsedNs) << used / 1000 << " us on a processor in " << elapsedNs / 1000000 << " ms";
    for (int fd : c.closed) {
      std::error_code gone;
      EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(c.pid) + "/fd/" + std::to_string(fd), gone),
                "/dev/null");
    }
    int status = 0;
    EXPECT_EQ(::waitpid(c.pid, &status, WNOHANG), 0) << "the door must keep waiting at the title";
    ::kill(c.pid, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(c.pid, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "no exit after SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Timeslices the process has had on a processor: how often it woke up.
int64_t Wakeups(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = 0;
  int64_t waited = 0;
  int64_t slices = -1;
  in >> ns >> waited >> slices;
  return slices;
}

// At the title nothing changes before the caller's next minute: the node
// sleeps through the seconds between (it used to wake every second).
TEST_F(SpineE2e, AnIdleNodeAtTheTitleSleepsUntilItsNextMinute) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  s.Pump(300);
  const int64_t before = Wakeups(s.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const int64_t woken = Wakeups(s.Pid()) - before;
  RecordProperty("wakeups_in_3_s", std::to_string(woken));
  EXPECT_LE(woken, 1);
  // A key still wakes it at once.
  s.Send("?");
  EXPECT_TRUE(s.WaitForText("INFO PAGE ONE", 1000)) << s.ScreenText();
  Walk(s, {{"x", "INFO PAGE TWO"}, {"x", "INFO PAGE THREE"}, {"x", "TITLE SCREEN"}});
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
}

// Each screen update reaches the sysop's terminal in one write, whatever
// number of pieces the program wrote it in: a packet socket as standard
// output keeps the writes apart.
TEST_F(SpineE2e, TheConsoleGetsEachScreenUpdateInOneWrite) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ::dup2(ends[1], 1);
    ::execl(SKARROW_BINARY, SKARROW_BINARY, "LOCAL", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ::close(ends[1]);
  std::vector<std::string> writes;
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < due) {
    pollfd p{ends[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::recv(ends[0], buffer, sizeof buffer, 0);
    if (n <= 0) break;
    writes.emplace_back(buffer, static_cast<std::size_t>(n));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ends[0]);

  // The title: its clear, both lines and the status bar, in one write.
  int titles = 0;
  for (const std::string& w : writes) {
    if (w.find("TITLE SCREEN OF THE PIT") == std::string::npos) continue;
    ++titles;
    EXPECT_NE(w.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(w.find("press a key"), std::string::npos);
    EXPECT_NE(w.find("Time left:"), std::string::npos);
  }
  EXPECT_EQ(titles, 1);
  // The start-up lines and the title: a few writes, not one per line.
  EXPECT_LE(writes.size(), 3u) << writes.size() << " writes";
}

}  // namespace
}  // namespace skarrow

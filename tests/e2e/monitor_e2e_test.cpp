// The sysop's monitor: real nodes (skarrow) with their callers on a second
// terminal, a socket or the node's own pty, watched by real monitors
// (skarrow-monitor) on terminals of their own, each judged by a terminal
// emulator.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/painted_bytes.h"
#include "support/pty_harness.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A room wide enough that the 'pede crawls for twenty seconds before it
// reaches the far wall.
std::string WideRoom() {
  std::string map = "@START DIR=E\r\n" + std::string(78, '#') + "\r\n";
  map += "#S" + std::string(75, ' ') + "#\r\n";
  for (int row = 0; row < 20; ++row) map += "#" + std::string(76, ' ') + "#\r\n";
  return map + std::string(78, '#') + "\r\n";
}

// Runs skarrow-monitor with `args` in `dir` without a terminal: its exit
// status and everything it wrote.
struct Ran {
  int status = -1;
  std::string output;
};
Ran RunMonitor(const std::string& dir, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {};
  std::vector<std::string> strings{SKARROW_MONITOR};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execv(SKARROW_MONITOR, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Ran ran;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) ran.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// The node list's line of the node with `pid`, taken apart by its columns
// (a column of the terminal is a character, whatever its UTF-8 length):
// node, pid, mode, line, caller, doing, left, idle, each without the blanks
// around it. Empty when the node is not listed.
std::vector<std::string> ListedNode(const std::string& list, int pid) {
  static constexpr std::pair<std::size_t, std::size_t> kColumns[] = {{0, 4},   {5, 7},   {13, 8},  {22, 6},
                                                                     {29, 14}, {44, 25}, {70, 4}, {75, 4}};
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    // Where each column of the terminal starts in the line's bytes.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(line.size());
    const auto column = [&](std::pair<std::size_t, std::size_t> c) {
      const std::size_t from = starts[std::min(c.first, starts.size() - 1)];
      const std::size_t to = starts[std::min(c.first + c.second, starts.size() - 1)];
      std::string text = line.substr(from, to - from);
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    };
    if (starts.size() < 12 || std::atoi(column(kColumns[1]).c_str()) != pid) continue;
    std::vector<std::string> fields;
    for (const auto& c : kColumns) fields.push_back(column(c));
    return fields;
  }
  return {};
}

// Every cell of `got` as on `want`, rows 0 to `rows` - 1: the same
// characters and the same reverse video.
template <typename Want>
void ExpectSameScreen(const Want& want, const PtySession& got, int rows = 25) {
  for (int row = 0; row < rows; ++row) {
    EXPECT_EQ(got.Row(row), want.Row(row)) << "row " << row;
  }
  if constexpr (std::is_same_v<Want, PtySession>) {
    int differences = 0;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < 80; ++column) {
        if (got.Reverse(column, row) != want.Reverse(column, row)) ++differences;
      }
    }
    EXPECT_EQ(differences, 0) << "cells in reverse video on one screen and not on the other";
  }
}

template <typename Screen>
int HeadColumn(const Screen& screen) {
  const int row = HeadRow(screen);
  return row < 0 ? -1 : static_cast<int>(screen.Row(row).find('@'));
}

// A node of the test's own making in a node folder: a child process that
// listens on "<its pid>.sock" there and answers the monitor as a node does
// (node 7, a status, then VIEW or KEYS and `screen` as the screen's frames),
// until the test ends it. It runs as the test's user, or as nobody (65534):
// from the start (its socket file is nobody's too), or only from the moment
// it listens (the socket file is the test's, the peer nobody).
class FakeNode {
 public:
  enum class Runs { AsMe, AsNobody, ListensAsNobody };
  static constexpr uid_t kNobody = 65534;

  FakeNode(const std::string& folder, std::string screen, Runs runs = Runs::AsMe) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      Serve(folder, screen, runs, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    ready_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    socket_ = folder + "/" + std::to_string(pid_) + ".sock";
  }
  ~FakeNode() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(socket_.c_str());
  }
  FakeNode(const FakeNode&) = delete;
  FakeNode& operator=(const FakeNode&) = delete;

  bool Ready() const { return ready_; }
  pid_t Pid() const { return pid_; }

 private:
  static bool BecomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
  }
  [[noreturn]] static void Serve(const std::string& folder, const std::string& screen, Runs runs, int ready) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // it goes with the test, however that ends
    if (::chdir(folder.c_str()) != 0) ::_exit(2);
    if (runs == Runs::AsNobody && !BecomeNobody()) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = std::to_string(::getpid()) + ".sock";
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    if (runs == Runs::ListensAsNobody && !BecomeNobody()) ::_exit(3);
    if (::listen(fd, 4) != 0) ::_exit(5);
    [[maybe_unused]] const ssize_t said = ::write(ready, "r", 1);
    for (;;) {
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string hello;
      char byte = 0;
      while (hello.find('\n') == std::string::npos && ::read(c, &byte, 1) == 1) hello += byte;
      std::string answer;
      const std::string pid = std::to_string(::getpid());
      if (hello.find(" status") != std::string::npos) {
        answer = "SKARROW-NODE 1 STATUS\tnode=7\tpid=" + pid +
                 "\tmode=LOCAL\tline=local\tcaller=Mallory\tdoing=title\tleft=30\tidle=0\tkeys=0\n";
      } else {
        answer = std::string("SKARROW-NODE 1 ") + (hello.find(" view") != std::string::npos ? "VIEW" : "KEYS") +
                 "\tpid=" + pid + "\n";
        for (std::size_t at = 0; at < screen.size(); at += 60000) {
          const std::string payload = screen.substr(at, 60000);
          answer += 'D';
          answer += static_cast<char>(payload.size() >> 8);
          answer += static_cast<char>(payload.size() & 0xFF);
          answer += payload;
        }
      }
      for (std::string_view rest = answer; !rest.empty();) {
        const ssize_t n = ::send(c, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      // What the monitor sends (its keys) goes nowhere; it stays until the
      // monitor goes.
      char keys[256];
      while (hello.find(" status") == std::string::npos && ::read(c, keys, sizeof keys) > 0) {
      }
      ::close(c);
    }
  }

  pid_t pid_ = -1;
  bool ready_ = false;
  std::string socket_;
};

class MonitorE2e : public ::testing::Test {
 protected:
  MonitorE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "MONITOR TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT", WideRoom());
    for (const char* name : {"GENINFO1.TXT", "GENINFO2.TXT", "GENINFO3.TXT"}) {
      std::string screen;
      for (int row = 0; row < 22; ++row) {
        screen += std::string(name) + " " + std::string(65, static_cast<char>('a' + row % 26)) + "\r\n";
      }
      dir_.Write(name, screen);
    }
  }

  // CMDLINE mode for `name` on COM1, node `node`, on the given line.
  static std::vector<std::string> Args(const std::string& lineOption, int node, const char* name = "Jo") {
    std::vector<std::string> args{"CMDLINE", "/N" + std::to_string(node)};
    if (!lineOption.empty()) args.push_back(lineOption);
    for (const char* value : {name, "1", "38400", "30"}) args.emplace_back(value);
    return args;
  }
  std::unique_ptr<PtySession> Monitor(const std::vector<std::string>& args) {
    return std::make_unique<PtySession>(SKARROW_MONITOR, args, dir_.path());
  }
  // The caller goes from the title into the room; the 'pede crawls.
  template <typename Caller>
  static void Play(Caller& caller) {
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    caller.Send(" ");
    ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
    ASSERT_TRUE(caller.WaitForText("@")) << caller.ScreenText();
  }
  // The 'pede is still on its way: its head moves on.
  template <typename Screen>
  static void ExpectCrawling(Screen& screen) {
    const auto head = [&screen] { return std::make_pair(HeadRow(screen), HeadColumn(screen)); };
    const auto before = head();
    const auto start = Clock::now();
    while (head() == before && MsSince(start) < 3000) screen.Pump(100);
    EXPECT_NE(head(), before) << screen.ScreenText();
  }

  ScratchDir dir_;
};

// A caller on a socket plays while the sysop watches at the node's own
// console; a monitor attaches in the middle of the game. Paused, the
// monitor's screen is the console's, cell for cell, the sysop's bar in
// reverse video included.
TEST_F(MonitorE2e, AMonitorAttachedMidGameShowsWhatTheLocalConsoleShows) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption(), 3), dir_.path());
  caller.CloseDoorEnd();
  ASSERT_NO_FATAL_FAILURE(Play(caller));
  caller.Pump(600);
  auto monitor = Monitor({"3"});
  ASSERT_TRUE(monitor->WaitForText("Room:1")) << monitor->ScreenText();
  EXPECT_NE(monitor->Output().find("with the keyboard. Ctrl-] detaches."), std::string::npos);
  ExpectCrawling(*monitor);

  caller.Send("p");
  ASSERT_TRUE(caller.WaitForText("Game paused")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("Game paused")) << sysop.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Game paused")) << monitor->ScreenText();
  sysop.Pump(300);
  monitor->Pump(300);
  ExpectSameScreen(sysop, *monitor);
  EXPECT_NE(monitor->Row(24).find("Jo"), std::string::npos) << monitor->ScreenText();
  EXPECT_TRUE(monitor->Reverse(1, 24));
  // The game screen itself is the caller's.
  ExpectSameScreen(caller, *monitor, 24);
}

// Whatever the node is in the middle of, a monitor that attaches then shows
// what the console shows, the cursor included: what is typed next lands in
// the same cells on both.
TEST_F(MonitorE2e, AttachedInTheMiddleOfAnythingItShowsTheConsole) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption(), 3), dir_.path());
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  struct Case {
    const char* what;
    std::function<void()> into;  // brings the node there
    const char* shows;           // on both screens once it is there
    std::function<void()> type;  // after the attach
    const char* after;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"the title", nothing, "press a key", nothing, "press a key"},
      {"an information screen", [&] { caller.Send("?"); }, "GENINFO1.TXT", nothing, "GENINFO1.TXT"},
      // The cursor stands after a blank that the repaint has no need to
      // draw: only the cursor's own place puts the next word beside it.
      {"the chat",
       [&] {
         caller.Send("xxx");
         ASSERT_TRUE(caller.WaitForText("press a key"));
         sysop.Send("\x1bOS");
         ASSERT_TRUE(caller.WaitForText("Chat mode engaged"));
         caller.Send("halfway through a line ");
       },
       "halfway through a line", [&] { caller.Send("and on"); }, "through a line and on"},
      {"the message entry",
       [&] {
         sysop.Send("\x1b");
         ASSERT_TRUE(caller.WaitForText("press a key"));
         sysop.Send("\x1b[15~");
         sysop.Send("Half a ");
       },
       "Half a", [&] { sysop.Send("message"); }, "Half a message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(c.into());
    ASSERT_TRUE(sysop.WaitForText(c.shows)) << sysop.ScreenText();
    auto monitor = Monitor({"--view", "3"});
    ASSERT_TRUE(monitor->WaitForText(c.shows)) << monitor->ScreenText();
    sysop.Pump(200);
    monitor->Pump(200);
    ExpectSameScreen(sysop, *monitor);
    c.type();
    ASSERT_TRUE(sysop.WaitForText(c.after)) << sysop.ScreenText();
    ASSERT_TRUE(monitor->WaitForText(c.after)) << monitor->ScreenText();
    ExpectSameScreen(sysop, *monitor);
    monitor->Send("\x1d");
    EXPECT_EQ(monitor->WaitExit(5000), 0);
  }
  sysop.Send("\r");
  EXPECT_TRUE(caller.WaitForText("Half a message")) << caller.ScreenText();
}

// With the caller on the node's standard input/output there is no local
// console: the monitor is the only place the sysop's side shows, and its
// keys are the only local keys. F1-F6 act through it.
TEST_F(MonitorE2e, WithTheCallerOnStdioTheMonitorIsTheConsoleAndItsFunctionKeysAct) {
  PtySession caller(SKARROW_BINARY, Args("", 4), dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  auto monitor = Monitor({"4"});
  ASSERT_TRUE(monitor->WaitForText("press a key")) << monitor->ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Time left:30")) << monitor->ScreenText();
  EXPECT_TRUE(monitor->Reverse(1, 24));
  EXPECT_EQ(caller.ScreenText().find("Time left"), std::string::npos) << "the bar is the sysop's alone";

  ASSERT_NO_FATAL_FAILURE(Play(caller));
  ASSERT_TRUE(monitor->WaitForText("Room:1")) << monitor->ScreenText();
  monitor->Send("\x1bOP");  // F1
  ASSERT_TRUE(monitor->WaitForText("COM1 @38400 baud  Cmnd-Line mode    2of3")) << monitor->ScreenText();
  monitor->Send("\x1bOP\x1bOP\x1bOQ");  // F1 twice: page 0 again; F2: a minute more
  ASSERT_TRUE(monitor->WaitForText("Time left:31")) << monitor->ScreenText();
  monitor->Send("\x1bOR");  // F3
  ASSERT_TRUE(monitor->WaitForText("Time left:30")) << monitor->ScreenText();
  EXPECT_EQ(caller.ScreenText().find("Time left"), std::string::npos);

  // F4: the chat, both ways.
  monitor->Send("\x1bOS");
  ASSERT_TRUE(caller.WaitForText("The Sysop is here! Chat mode engaged.")) << caller.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("** Press ESCape to end Chat mode.")) << monitor->ScreenText();
  monitor->Send("hello jo");
  ASSERT_TRUE(caller.WaitForText("hello jo")) << caller.ScreenText();
  monitor->Send("\r");
  caller.Send("hi sysop");
  ASSERT_TRUE(monitor->WaitForText("hi sysop")) << monitor->ScreenText();
  monitor->Send("\x1b");
  ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Room:1")) << monitor->ScreenText();

  // F5: a message the caller sees.
  monitor->Send("\x1b[15~");
  ASSERT_TRUE(caller.WaitForText("Please wait.")) << caller.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Enter a one-line message for the user.")) << monitor->ScreenText();
  monitor->Send("Dinner, @N\r");
  ASSERT_TRUE(caller.WaitForText("Dinner, Jo")) << caller.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Dinner, Jo")) << monitor->ScreenText();

  // F6: the caller goes back to the BBS.
  monitor->Send("\x1b[17~");
  ASSERT_TRUE(caller.WaitForText("Time limit exceeded.", 8000)) << caller.ScreenText();
  EXPECT_EQ(caller.WaitExit(10000), 0);
  EXPECT_TRUE(monitor->WaitForText("The node has ended.")) << monitor->ScreenText();
  EXPECT_EQ(monitor->WaitExit(5000), 0);
  EXPECT_TRUE(NodeFolderSockets(dir_.path() + "/.nodes").empty()) << "the node's socket went with it";
}

// A monitor is someone who sees the local screen: with one attached, the
// exit's watchdog message keeps its two seconds when the caller hangs up,
// where a node nobody watches leaves at once.
TEST_F(MonitorE2e, WithAMonitorAttachedTheLocalScreenIsSeen) {
  std::vector<std::string> args = Args("", 4);
  args.insert(args.begin() + 1, "/C");
  PtySession caller(SKARROW_BINARY, args, dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key", 8000)) << caller.ScreenText();
  auto monitor = Monitor({"--view", "4"});
  ASSERT_TRUE(monitor->WaitForText("press a key")) << monitor->ScreenText();
  const auto start = Clock::now();
  caller.HangUp();
  ASSERT_TRUE(monitor->WaitForText("** FOSSIL carrier watchdog disabled **")) << monitor->ScreenText();
  EXPECT_EQ(caller.WaitExit(5000), 0);
  EXPECT_GE(MsSince(start), 1900) << "the sysop gets the time to read it";
  EXPECT_TRUE(monitor->WaitForText("The node has ended.")) << monitor->ScreenText();
  EXPECT_EQ(monitor->WaitExit(5000), 0);
}

// One monitor holds the keyboard; a second is told who, can view beside it
// or take the keyboard over. A monitor killed outright, or detached with
// Ctrl-], leaves the node playing, and the keyboard is free again.
TEST_F(MonitorE2e, OneKeyboardAtATimeAndMonitorsComeAndGoWithoutHarm) {
  std::vector<std::string> args = Args("", 5);
  args.insert(args.begin() + 1, "/Enode.log");
  PtySession caller(SKARROW_BINARY, args, dir_.path());
  ASSERT_NO_FATAL_FAILURE(Play(caller));
  auto first = Monitor({"5"});
  ASSERT_TRUE(first->WaitForText("Room:1")) << first->ScreenText();

  const Ran refused = RunMonitor(dir_.path(), {"5"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("is held by skarrow-monitor pid " + std::to_string(first->Pid())), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("--view watches beside it, --take takes the keyboard over"), std::string::npos);

  auto viewer = Monitor({"--view", "5"});
  ASSERT_TRUE(viewer->WaitForText("Room:1")) << viewer->ScreenText();
  EXPECT_NE(viewer->Output().find("view only. Ctrl-] detaches."), std::string::npos);
  viewer->Send("\x1bOSZ");  // neither the chat nor the quit question
  viewer->Pump(400);
  EXPECT_EQ(caller.ScreenText().find("Chat mode"), std::string::npos);
  EXPECT_EQ(caller.ScreenText().find("Quit"), std::string::npos);

  auto taker = Monitor({"--take", "5"});
  ASSERT_TRUE(taker->WaitForText("Room:1")) << taker->ScreenText();
  ASSERT_TRUE(first->WaitForText("The keyboard was taken over by skarrow-monitor pid " + std::to_string(taker->Pid())))
      << first->ScreenText();
  EXPECT_EQ(first->WaitExit(5000), 0);

  ::kill(taker->Pid(), SIGKILL);
  EXPECT_EQ(taker->WaitExit(5000), -1);
  ExpectCrawling(caller);
  ExpectCrawling(*viewer);

  auto again = Monitor({"5"});
  ASSERT_TRUE(again->WaitForText("Room:1")) << again->ScreenText();
  again->Send("\x1d");
  ASSERT_TRUE(again->WaitForText("detached from node 5")) << again->ScreenText();
  EXPECT_EQ(again->WaitExit(5000), 0);
  EXPECT_TRUE(again->TerminalRestored());
  ExpectCrawling(caller);

  auto last = Monitor({"5"});
  ASSERT_TRUE(last->WaitForText("Room:1")) << last->ScreenText();
  last->Send("p");
  ASSERT_TRUE(caller.WaitForText("Game paused")) << "the keyboard is free again";
  last->HangUp();  // the sysop's terminal closes
  caller.Send("x");
  ExpectCrawling(caller);
  EXPECT_TRUE(viewer->WaitForText("Room:1"));

  // The node's log has every monitor that came and went, by its pid and user.
  std::istringstream log(dir_.Read("node.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) {
    const std::size_t event = line.find("node=5 monitor ");
    if (event != std::string::npos) lines.push_back(line.substr(event + 15));
  }
  const auto who = [](const PtySession& monitor) {
    return " pid=" + std::to_string(monitor.Pid()) + " uid=" + std::to_string(::geteuid());
  };
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "action=attach" + who(*first),
                       "action=view" + who(*viewer),
                       "action=take" + who(*taker) + " from=" + std::to_string(first->Pid()),
                       "action=detach" + who(*first),
                       "action=detach" + who(*taker),
                       "action=attach" + who(*again),
                       "action=detach" + who(*again),
                       "action=attach" + who(*last),
                       "action=detach" + who(*last),
                   }));
}

// Three nodes at once, each doing something else, one more killed outright:
// the list shows each with its fields, and the killed one's socket goes.
TEST_F(MonitorE2e, TheNodeListShowsEachNodeAndCleansUpAfterAKilledOne) {
  PtySession local(SKARROW_BINARY, {"LOCAL", "/N1"}, dir_.path());
  CallerTerminal serialCaller(CallerTerminal::Kind::Pty);
  PtySession serialNode(SKARROW_BINARY, Args(serialCaller.LineOption(), 2, "Jo Bloggs"), dir_.path());
  CallerTerminal socketCaller(CallerTerminal::Kind::Telnet);
  PtySession socketNode(SKARROW_BINARY, Args(socketCaller.LineOption(), 7, "M\x81ller"), dir_.path());
  socketCaller.CloseDoorEnd();
  PtySession doomed(SKARROW_BINARY, {"LOCAL", "/N9"}, dir_.path());

  ASSERT_TRUE(local.WaitForText("press a key")) << local.ScreenText();
  ASSERT_NO_FATAL_FAILURE(Play(serialCaller));
  ASSERT_TRUE(socketCaller.WaitForText("press a key")) << socketCaller.ScreenText();
  socketNode.Send("\x1bOS");  // F4 at the node's console
  ASSERT_TRUE(socketCaller.WaitForText("Chat mode engaged")) << socketCaller.ScreenText();
  ASSERT_TRUE(doomed.WaitForText("press a key")) << doomed.ScreenText();
  ::kill(doomed.Pid(), SIGKILL);
  doomed.WaitExit(5000);
  const std::string doomedSocket = dir_.path() + "/.nodes/" + std::to_string(doomed.Pid()) + ".sock";
  ASSERT_TRUE(std::filesystem::exists(doomedSocket)) << "a killed node leaves its socket";
  // A name like a socket's that is no socket is nobody's to remove.
  dir_.Write(".nodes/99999.sock", "a file");
  serialCaller.Pump(1200);

  const Ran list = RunMonitor(dir_.path(), {});
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_EQ(list.output.substr(0, list.output.find('\n')),
            "NODE     PID MODE     LINE   CALLER         DOING                     LEFT IDLE");
  const std::vector<std::string> one = ListedNode(list.output, local.Pid());
  const std::vector<std::string> two = ListedNode(list.output, serialNode.Pid());
  const std::vector<std::string> seven = ListedNode(list.output, socketNode.Pid());
  ASSERT_EQ(one.size(), 8u) << list.output;
  ASSERT_EQ(two.size(), 8u) << list.output;
  ASSERT_EQ(seven.size(), 8u) << list.output;
  EXPECT_EQ(std::vector<std::string>(one.begin(), one.begin() + 7),
            (std::vector<std::string>{"1", one[1], "LOCAL", "local", "Local user", "title screen", "240"}));
  EXPECT_EQ(two[0], "2");
  EXPECT_EQ(two[2], "CMDLINE");
  EXPECT_EQ(two[3], "serial");
  EXPECT_EQ(two[4], "Jo Bloggs");
  EXPECT_EQ(two[5].find("room 1 score 0 len "), 0u) << two[5];
  EXPECT_EQ(two[6], "30");
  // The caller's CP437 name as the local console shows it.
  EXPECT_EQ(std::vector<std::string>(seven.begin() + 2, seven.begin() + 7),
            (std::vector<std::string>{"CMDLINE", "socket", "M\u00fcller", "chat with the sysop", "30"}));
  EXPECT_EQ(seven[0], "7");
  for (const auto* fields : {&one, &two, &seven}) {
    EXPECT_GE(std::atoi((*fields)[7].c_str()), 0);
    EXPECT_LE(std::atoi((*fields)[7].c_str()), 30);
  }
  EXPECT_EQ(list.output.find("keyboard is held"), std::string::npos) << "no monitor holds a keyboard";
  // Each line fits an 80-column terminal.
  std::istringstream listed(list.output);
  for (std::string line; std::getline(listed, line);) {
    EXPECT_LE(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }), 79) << line;
  }
  EXPECT_TRUE(ListedNode(list.output, doomed.Pid()).empty()) << list.output;
  EXPECT_FALSE(std::filesystem::exists(doomedSocket)) << "whoever finds a dead node's socket removes it";
  EXPECT_EQ(dir_.Read(".nodes/99999.sock"), "a file");
  EXPECT_NE(list.output.find("\n   ?   99999 not a socket but a file: left as it is\n"), std::string::npos) << list.output;
  // In the order of the node numbers.
  EXPECT_LT(list.output.find(" " + one[1] + " "), list.output.find(" " + two[1] + " "));
  EXPECT_LT(list.output.find(" " + two[1] + " "), list.output.find(" " + seven[1] + " "));

  // A monitor holding a keyboard is named below the list.
  auto monitor = Monitor({"2"});
  ASSERT_TRUE(monitor->WaitForText("Room:1")) << monitor->ScreenText();
  const Ran watched = RunMonitor(dir_.path(), {});
  EXPECT_NE(watched.output.find("\n\nNode 2 (pid " + two[1] + "): the keyboard is held by skarrow-monitor pid " +
                                std::to_string(monitor->Pid()) + ".\n"),
            std::string::npos)
      << watched.output;

  const Ran wrong = RunMonitor(dir_.path(), {"8"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("no node 8 (neither a node number nor a pid) is running in .nodes"), std::string::npos)
      << wrong.output;
}

// A monitor that sends nothing but escape sequences of keys that do nothing
// in a room (Insert, Delete, the keypad's centre, F7 and beyond, sequences of
// no key, overlong ones; the cursor keys would steer), a few hundred
// kilobytes of them, then vanishes: the node takes them as keys that do
// nothing, a queue full at a time; the game goes on at its pace and the
// caller steers it all the while.
TEST_F(MonitorE2e, AMonitorSendingNothingButEscapeSequencesChangesNothing) {
  PtySession caller(SKARROW_BINARY, Args("", 6), dir_.path());
  ASSERT_NO_FATAL_FAILURE(Play(caller));
  const std::string socketPath = ".nodes/" + std::to_string(caller.Pid()) + ".sock";
  const pid_t flooder = ::fork();
  if (flooder == 0) {
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    std::string flood = "SKARROW-MONITOR 1 attach\n";
    while (flood.size() < (192 << 10)) {
      flood += "\x1b[2~\x1b[3~\x1b[E\x1b[1;5E\x1b[18~\x1b[24~\x1bOx\x1b[99999999999999999999999999~\x1b[[Z";
    }
    for (std::string_view rest = flood; !rest.empty();) {
      const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) ::_exit(4);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);  // and vanish
  }
  ExpectCrawling(caller);
  caller.Send("2");
  const auto turned = Clock::now();
  while (HeadRow(caller) <= 3 && MsSince(turned) < 3000) caller.Pump(100);
  EXPECT_GT(HeadRow(caller), 3) << "the caller's key steers\n" << caller.ScreenText();
  int status = 0;
  const auto start = Clock::now();
  while (::waitpid(flooder, &status, WNOHANG) == 0 && MsSince(start) < 20000) caller.Pump(100);
  RecordProperty("flood_ms", static_cast<int>(MsSince(start)));
  ASSERT_TRUE(WIFEXITED(status)) << "the flood was not taken within 20 s";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(caller.ScreenText().find("Time limit"), std::string::npos);
  ExpectCrawling(caller);
}

// A monitor that stops taking its bytes while the node writes much: the
// node keeps its pace, and once the monitor runs again it shows the screen
// exactly as the node's console does.
TEST_F(MonitorE2e, AStoppedMonitorHoldsNothingUpAndCatchesUpWithTheWholeScreen) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption(), 8), dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  auto monitor = Monitor({"--view", "8"});
  ASSERT_TRUE(monitor->WaitForText("press a key")) << monitor->ScreenText();
  ::kill(monitor->Pid(), SIGSTOP);
  // The caller pages through the information screens again and again, a
  // key every 25 ms (a key typed ahead cuts a screen short): some 400 KB for
  // the local screen.
  const auto start = Clock::now();
  for (int i = 0; i < 80 * 4; ++i) {
    caller.Send(i % 4 == 0 ? "?" : "x");
    caller.Pump(12);
    sysop.Pump(13);
  }
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  RecordProperty("paging_ms", static_cast<int>(MsSince(start)));
  EXPECT_GT(sysop.Output().size(), 300000u);
  ASSERT_NO_FATAL_FAILURE(Play(caller));
  ExpectCrawling(caller);
  ::kill(monitor->Pid(), SIGCONT);
  ASSERT_TRUE(monitor->WaitForText("Room:1", 8000)) << monitor->ScreenText();
  caller.Send("p");
  ASSERT_TRUE(sysop.WaitForText("Game paused")) << sysop.ScreenText();
  ASSERT_TRUE(monitor->WaitForText("Game paused")) << monitor->ScreenText();
  sysop.Pump(300);
  monitor->Pump(300);
  ExpectSameScreen(sysop, *monitor);
  EXPECT_LT(monitor->Output().size(), sysop.Output().size() / 2) << "the monitor got the screen afresh, not the backlog";
}

// A node of the same user that puts, between its screen's own bytes, a
// window title, a clipboard write (OSC 52), queries (cursor position, device
// attributes, DECRQSS), a device control string, 8-bit and UTF-8 C1 CSIs and
// the alternate screen: the sysop's terminal receives none of them (in the
// bytes the monitor writes, on a UTF-8 and on an 8-bit terminal), and shows
// the node's screen.
TEST_F(MonitorE2e, ANodesFramesCannotMakeTheSysopsTerminalActOnAnything) {
  const std::string folder = dir_.path() + "/fake";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string screen =
      "\x1b[2J\x1b[H\x1b]0;owned\a\x1b]52;c;cm0gLXJmIH4K\a\x1b[6n\x1b[c\x1b[>c\x1bP$q m\x1b\\\x1bPq#0;2;0;0;0\x1b\\"
      "\x9b" "31m\xc2\x9b" "32m\x1b[?1049h\x1b[?47h\x1b[?1000h\x1b_apc\x1b\\\x1b^pm\x1b\\\x1b[2J"
      "\x1b[5;10fHELLO SYSOP\x1b[?1049l\x1b[7m\x1b[6;10fSECOND LINE\x1b[0m\x1b[7;10f\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97";
  FakeNode node(folder, screen);
  ASSERT_TRUE(node.Ready());
  for (const auto console : {PtySession::Console::Utf8, PtySession::Console::EightBit}) {
    const bool utf8 = console == PtySession::Console::Utf8;
    SCOPED_TRACE(utf8 ? "UTF-8" : "8-bit");
    PtySession monitor(SKARROW_MONITOR, {"--dir", folder, "--view", "7"}, dir_.path(), console);
    ASSERT_TRUE(monitor.WaitForText("SECOND LINE")) << monitor.ScreenText();
    monitor.Pump(200);
    EXPECT_EQ(monitor.Row(4), "         HELLO SYSOP");
    EXPECT_EQ(monitor.Row(5), "         SECOND LINE");
    EXPECT_TRUE(monitor.Reverse(9, 5));
    EXPECT_FALSE(monitor.Reverse(9, 4));
    // On an 8-bit terminal the glyphs go as their CP437 bytes.
    if (utf8) {
      EXPECT_EQ(monitor.Row(6), "         \u2554\u2550\u2557");
    } else {
      EXPECT_NE(monitor.Output().find("\xc9\xcd\xbb"), std::string::npos);
    }
    monitor.Send("\x1d");
    EXPECT_EQ(monitor.WaitExit(5000), 0);
    const std::string& output = monitor.Output();
    const std::size_t at = NotPainted(output, utf8, true);
    EXPECT_EQ(at, std::string::npos) << "the monitor wrote \""
                                     << output.substr(at == std::string::npos ? 0 : at, 24) << "\"";
    for (const char* foreign : {"\x1b]", "\x1bP", "\x1b[6n", "\x1b[c", "\x1b[>c", "?1049", "?47", "?1000", "\x1b_"}) {
      EXPECT_EQ(output.find(foreign), std::string::npos) << foreign + 1;
    }
  }
}

// A node folder that cannot be made: the node says so once on its console
// and plays on; the monitor explains. Another folder named in the
// environment serves the door and the monitor alike.
TEST_F(MonitorE2e, AFolderThatCannotBeUsedIsSaidOnceAndAnotherCanBeNamed) {
  dir_.Write(".nodes", "a file where the folder should be");
  PtySession node(SKARROW_BINARY, {"LOCAL", "/N1"}, dir_.path());
  ASSERT_TRUE(node.WaitForText("press a key")) << node.ScreenText();
  node.Send(" ");
  ASSERT_TRUE(node.WaitForText("Room:1")) << node.ScreenText();
  const std::string said = "** No sysop's monitor for this node: .nodes: not a folder **";
  const std::string& output = node.Output();
  ASSERT_NE(output.find(said), std::string::npos) << output;
  EXPECT_EQ(output.find(said), output.rfind(said)) << "said once";
  const Ran list = RunMonitor(dir_.path(), {});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.output, "skarrow-monitor: .nodes is not a folder, so no node can be watched there.\n");
  const Ran none = RunMonitor(dir_.path(), {"--dir", "elsewhere"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output.find("skarrow-monitor: There is no node folder elsewhere: no node has run with it yet."), 0u)
      << none.output;

  PtySession named("/usr/bin/env", {"SKARROW_NODE_DIR=" + dir_.path() + "/nodes", SKARROW_BINARY, "LOCAL", "/N2"},
                   dir_.path());
  ASSERT_TRUE(named.WaitForText("press a key")) << named.ScreenText();
  EXPECT_EQ(named.Output().find("No sysop's monitor"), std::string::npos) << named.Output();
  const Ran listed = RunMonitor(dir_.path(), {"--dir", dir_.path() + "/nodes"});
  EXPECT_EQ(listed.status, 0);
  ASSERT_EQ(ListedNode(listed.output, named.Pid()).size(), 8u) << listed.output;
  EXPECT_EQ(ListedNode(listed.output, named.Pid())[5], "title screen") << listed.output;
}

// A socket in the node folder that another user made, or that another user
// listens on behind a socket file of the sysop's: root's monitor lists it
// with the reason it skips it, refuses to watch it, and nothing the other
// user's process would send (its status, a caller's name, its frames)
// reaches the terminal. (In a folder of /tmp that everyone may write in.)
TEST(MonitorForeignE2e, ANodeOfAnotherUserIsSkippedWithItsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a node as another user";
  char base[] = "/tmp/skarrow-foreign-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  ::chmod(base, 0755);
  const std::string folder = std::string(base) + "/.nodes";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  struct Case {
    const char* what;
    FakeNode::Runs runs;
    const char* why;
  } cases[] = {
      {"its socket is nobody's", FakeNode::Runs::AsNobody, "skipped: socket of nobody (uid 65534), not of root"},
      {"nobody listens on a socket of root's", FakeNode::Runs::ListensAsNobody,
       "skipped: served by nobody (uid 65534), not by root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNode node(folder, "\x1b]0;owned\aHELLO SYSOP", c.runs);
    ASSERT_TRUE(node.Ready());
    const std::string pid = std::to_string(node.Pid());
    const Ran list = RunMonitor(base, {"--dir", folder});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("   ? " + std::string(7 - pid.size(), ' ') + pid + " " + c.why + "\n"), std::string::npos)
        << list.output;
    const Ran watch = RunMonitor(base, {"--dir", folder, pid});
    EXPECT_EQ(watch.status, 1);
    EXPECT_EQ(watch.output, "skarrow-monitor: the node with pid " + pid + ": " + c.why + "\n");
    for (const Ran* ran : {&list, &watch}) {
      EXPECT_EQ(ran->output.find("Mallory"), std::string::npos);
      EXPECT_EQ(ran->output.find("HELLO"), std::string::npos);
      EXPECT_EQ(ran->output.find('\x1b'), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + pid + ".sock")) << "a skipped socket stays";
  }
  std::filesystem::remove_all(base);
}

// A node folder that is there but not the node's user's alone (a link to a
// folder, another user's folder, one that everyone may write in, with or
// without the sticky bit) is refused: the console and the log say why, the
// node makes nothing in it, and play goes on.
TEST_F(MonitorE2e, ANodeFolderThatIsNotTheUsersAloneIsRefusedAndPlayGoesOn) {
  ASSERT_EQ(::mkdir((dir_.path() + "/real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("real", (dir_.path() + "/link").c_str()), 0);
  for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"open", 0777}, {"sticky", 01777}}) {
    ASSERT_EQ(::mkdir((dir_.path() + "/" + name).c_str(), 0700), 0);
    ASSERT_EQ(::chmod((dir_.path() + "/" + name).c_str(), mode), 0);
  }
  struct Case {
    const char* folder;
    const char* why;
  };
  std::vector<Case> cases = {
      {"link", "a symbolic link, not a folder"},
      {"open", "others can write in it (mode 0777)"},
      {"sticky", "others can write in it (mode 1777)"},
  };
  if (::geteuid() == 0) {
    ASSERT_EQ(::mkdir((dir_.path() + "/theirs").c_str(), 0700), 0);
    ASSERT_EQ(::chown((dir_.path() + "/theirs").c_str(), 65534, 65534), 0);
    cases.push_back({"theirs", "it belongs to nobody (uid 65534), not to root (uid 0)"});
  }
  // The nodes all at once, each with a folder of its own.
  std::vector<std::unique_ptr<PtySession>> nodes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    nodes.push_back(std::make_unique<PtySession>(
        "/usr/bin/env",
        std::vector<std::string>{std::string("SKARROW_NODE_DIR=") + cases[i].folder, SKARROW_BINARY, "LOCAL",
                                 "/N" + std::to_string(i + 1), "/E" + std::string(cases[i].folder) + ".log"},
        dir_.path()));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.folder);
    PtySession& node = *nodes[i];
    ASSERT_TRUE(node.WaitForText("press a key")) << node.ScreenText();
    node.Send(" ");
    ASSERT_TRUE(node.WaitForText("Room:1")) << node.ScreenText();
    const std::string said = std::string("** No sysop's monitor for this node: ") + c.folder + ": " + c.why + " **";
    EXPECT_NE(node.Output().find(said), std::string::npos) << node.Output();
    const std::string log = dir_.Read(std::string(c.folder) + ".log");
    EXPECT_NE(log.find("node=" + std::to_string(i + 1) +
                       " error source=monitor message=\"no sysop's monitor for this node: " + c.folder + ": " + c.why +
                       "\"\n"),
              std::string::npos)
        << log;
    const std::string used = std::string(c.folder) == "link" ? "real" : c.folder;
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() + "/" + used)) << "nothing is made in it";
  }
}

// Nodes run as another user: a stranger's monitor finds the folder closed to
// it; with the folder and socket opened to everyone, the node itself refuses
// the stranger, and the game goes on untouched.
TEST(MonitorStrangerE2e, AStrangersMonitorIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a stranger";
  char base[] = "/tmp/skarrow-stranger-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  const std::string dir = base;
  ::chmod(base, 0755);
  std::filesystem::copy_file(SKARROW_MONITOR, dir + "/skarrow-monitor");
  ::chmod((dir + "/skarrow-monitor").c_str(), 0755);
  std::ofstream(dir + "/PEDETITL.TXT") << "STRANGER TITLE\r\npress a key\r\n";
  std::ofstream(dir + "/PEDEPARM.TXT") << "@DEFFLAG GATE\r\n";
  std::ofstream(dir + "/MAP1.TXT") << WideRoom();
  PtySession node(SKARROW_BINARY, {"LOCAL", "/N1"}, dir);
  ASSERT_TRUE(node.WaitForText("press a key")) << node.ScreenText();

  const auto asStranger = [&dir](const std::string& target) {
    int out[2];
    if (::pipe(out) != 0) return std::string("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      if (::chdir(dir.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(126);
      }
      ::setenv("LC_ALL", "C.UTF-8", 1);
      const std::string binary = dir + "/skarrow-monitor";
      ::execl(binary.c_str(), binary.c_str(), target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " " + output;
  };
  const std::string pid = std::to_string(node.Pid());
  EXPECT_EQ(asStranger("1"),
            "1 skarrow-monitor: .nodes: Permission denied. The nodes run as another user: run skarrow-monitor as "
            "that user (or as root).\n");
  ASSERT_EQ(::chmod((dir + "/.nodes").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir + "/.nodes/" + pid + ".sock").c_str(), 0777), 0);
  // The node refuses the stranger even its status, so only its pid tells
  // which node it is.
  const std::string refused = asStranger(pid);
  EXPECT_EQ(refused.substr(0, 2), "1 ") << refused;
  EXPECT_NE(refused.find("uid 65534 may not watch this node: only root may"), std::string::npos) << refused;
  node.Send(" ");
  EXPECT_TRUE(node.WaitForText("Room:1")) << node.ScreenText();
  node.Send("q");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace skarrow

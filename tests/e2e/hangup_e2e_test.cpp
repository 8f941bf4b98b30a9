// Callers who hang up at random moments. Each run starts the real door with
// the caller on one kind of line, takes the game to one moment (the start,
// the title, a text screen, a room, a box, the chat, the name question, the
// name box of the score file, the score update itself), waits a random while
// and drops the caller in one way: the pty of standard input/output closed,
// a telnet socket closed with FIN or cut with RST (one the door inherited, named
// by /H or by DOOR32.SYS, or one on its standard input/output, as inetd
// starts it), the pty
// behind /T closed, or SIGHUP or SIGTERM (now and then both at once) while
// the line stays up.
// Every run must end within a second (a second more than the watchdog
// message's two-second pause when a local screen shows it) with exit code 0,
// give the sysop's terminal and the caller's line back as they were found,
// and leave no lock, work file or node socket behind.
//
// The suite takes every moment once per way of dropping; bench/hangups.sh
// runs 100 per way and reports the worst exit times.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pty_harness.h"
#include "support/score_list.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "HANGUP TITLE";
constexpr int kExitLimitMs = 1000;
// The exit routine shows the watchdog message for two seconds on a local
// screen, hang-up or not.
constexpr int kWatchdogPauseMs = 2000;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

enum class Drop { StdioPty, SocketFin, SocketRst, StdioSocketFin, StdioSocketRst, SerialDevice, Sighup, Sigterm };
enum class Line { Stdio, Socket, Device, StdioSocket, Door32 };
enum class Moment { Start, Title, TextScreen, Room, Box, Chat, NameQuestion, RecordName, ScoreUpdate };

const char* DropName(Drop d) {
  switch (d) {
    case Drop::StdioPty:
      return "stdio pty closed";
    case Drop::SocketFin:
      return "/H or DOOR32.SYS socket closed (FIN)";
    case Drop::SocketRst:
      return "/H or DOOR32.SYS socket reset (RST)";
    case Drop::StdioSocketFin:
      return "stdio socket closed (FIN)";
    case Drop::StdioSocketRst:
      return "stdio socket reset (RST)";
    case Drop::SerialDevice:
      return "/T device's pty closed";
    case Drop::Sighup:
      return "SIGHUP";
    case Drop::Sigterm:
      return "SIGTERM";
  }
  return "?";
}

const char* MomentName(Moment m) {
  switch (m) {
    case Moment::Start:
      return "start";
    case Moment::Title:
      return "title";
    case Moment::TextScreen:
      return "text screen";
    case Moment::Room:
      return "room";
    case Moment::Box:
      return "box";
    case Moment::Chat:
      return "chat";
    case Moment::NameQuestion:
      return "name question";
    case Moment::RecordName:
      return "name box of the score file";
    case Moment::ScoreUpdate:
      return "score update";
  }
  return "?";
}

const char* LineName(Line l) {
  switch (l) {
    case Line::Stdio:
      return "stdio";
    case Line::Socket:
      return "/H socket";
    case Line::Device:
      return "/T device";
    case Line::StdioSocket:
      return "a socket on stdio";
    case Line::Door32:
      return "the socket DOOR32.SYS names";
  }
  return "?";
}

// One run's choices.
struct Plan {
  Drop drop = Drop::StdioPty;
  Line line = Line::Stdio;
  Moment moment = Moment::Title;
  int variant = 0;  // which box, which text screen
  int delayMs = 0;  // how long after the moment is reached
  bool watchdog = false;
  bool bothSignals = false;  // SIGHUP and SIGTERM at once

  std::string Describe() const {
    return std::string(DropName(drop)) + ", caller on " + LineName(line) + ", at the " + MomentName(moment) +
           " (variant " + std::to_string(variant) + ") +" + std::to_string(delayMs) + " ms" + (watchdog ? ", /C" : "") +
           (bothSignals ? ", both signals" : "");
  }
};

struct Outcome {
  int64_t exitMs = -1;
  bool watchdogShown = false;
  std::string scores;  // the score file at the end
};

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// The caller's side of the door, whichever it is: the door's own pty (stdio)
// or the other end of its /H socket or /T device.
class Caller {
 public:
  Caller(PtySession* stdio, CallerTerminal* line, PtySession* sysop) : stdio_(stdio), line_(line), sysop_(sysop) {}

  void Send(std::string_view keys) {
    if (stdio_ != nullptr) stdio_->Send(keys);
    if (line_ != nullptr) line_->Send(keys);
  }
  std::string Screen() const { return stdio_ != nullptr ? stdio_->ScreenText() : line_->ScreenText(); }
  // Pumps both screens (so neither pty fills up) for about `ms`.
  void Pump(int ms) {
    const Clock::time_point start = Clock::now();
    do {
      if (stdio_ != nullptr) stdio_->Pump(10);
      if (line_ != nullptr) line_->Pump(10);
      if (sysop_ != nullptr) sysop_->Pump(line_ != nullptr ? 5 : 0);
    } while (MsSince(start) < ms);
  }
  bool WaitFor(std::string_view text, int timeoutMs = 8000) {
    const Clock::time_point start = Clock::now();
    while (Screen().find(text) == std::string::npos) {
      if (MsSince(start) > timeoutMs) return false;
      Pump(20);
    }
    return true;
  }

 private:
  PtySession* stdio_;
  CallerTerminal* line_;
  PtySession* sysop_;
};

std::string BigRoom(const std::string& extra) {
  std::string room = "@START DIR=E\r\n" + extra + std::string(62, '#') + "\r\n";
  for (int row = 0; row < 8; ++row) room += "#" + std::string(60, ' ') + "#\r\n";
  room[room.find("#\r\n#") + 4] = 'S';  // the start cell: the first row's first column
  return room + std::string(62, '#') + "\r\n";
}

// Prepares the door's folder for the plan's moment.
void WriteFolder(const ScratchDir& dir, const Plan& plan) {
  dir.Write("PEDETITL.TXT", std::string(kTitle) + "\r\npress a key\r\n");
  dir.Write("GENINFO1.TXT", "INFO ONE\r\n");
  dir.Write("GENINFO2.TXT", "INFO TWO\r\n");
  dir.Write("GENINFO3.TXT", "INFO THREE\r\n");
  dir.Write("PEDEINS1.TXT", "HOW TO PLAY ONE\r\n");
  dir.Write("PEDEINS2.TXT", "HOW TO PLAY TWO\r\n");
  dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  dir.Write("GENDOR0.TXT", "J\r\nS\r\nCOM1\r\n25\r\n");
  if (plan.moment == Moment::ScoreUpdate || plan.moment == Moment::RecordName) {
    dir.Write("MAP1.TXT", "@START DIR=E\r\n@DOOR CHAR=0 DEST=0\r\n#####\r\n#S0 #\r\n#####\r\n");
  } else if (plan.moment == Moment::Box && plan.variant == 1) {
    dir.Write("MAP1.TXT", BigRoom("@EVENT DELAY=1 MSGDELAY=5 MSGLOC=8,4 MSG=1\r\nA notice that stays\r\n"));
  } else if (plan.moment == Moment::Box && plan.variant == 2) {
    dir.Write("MAP1.TXT", "@START DIR=E\r\n####\r\n#S #\r\n####\r\n");
  } else {
    dir.Write("MAP1.TXT", BigRoom(""));
  }
}

// The caller's name for the plan: the score file's name box is asked for a
// caller named "Local user".
const char* CallerName(const Plan& plan) { return plan.moment == Moment::RecordName ? "Local user" : "Jo"; }

// DOOR32.SYS as a BBS writes it for a telnet caller on the socket `handle`.
std::string Door32Sys(const Plan& plan, int handle) {
  return "2\n" + std::to_string(handle) + "\n38400\nThe Pit\n12\n" + CallerName(plan) + "\n" + CallerName(plan) +
         "\n20\n30\n1\n1\n";
}

std::vector<std::string> Args(const Plan& plan, const std::string& lineOption) {
  std::vector<std::string> args;
  if (plan.line == Line::Door32) {
    args = {"DOOR32"};
    if (plan.watchdog) args.push_back("/C");
    return args;
  }
  if (plan.moment == Moment::NameQuestion) {
    args = {"GENERIC", "/P."};
  } else {
    args = {"CMDLINE"};
  }
  if (!lineOption.empty()) args.push_back(lineOption);
  if (plan.watchdog) args.push_back("/C");
  if (plan.moment != Moment::NameQuestion) {
    for (const char* value : {CallerName(plan), "1", "38400", "30"}) {
      args.emplace_back(value);
    }
  }
  return args;
}

// True once the process has its handler for SIGHUP in place: before that a
// hang-up signal ends any program, before it has changed anything.
bool CatchesHangups(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGHUP - 1))) != 0;
  }
  return false;
}

// Takes the game to the plan's moment (a failure when it cannot be reached).
void Reach(Caller& caller, int doorPid, PtySession* sysop, const Plan& plan, const std::string& log) {
  if (plan.moment == Moment::Start) {
    // The start: from the moment the door takes hang-ups as such.
    const Clock::time_point start = Clock::now();
    while (!CatchesHangups(doorPid)) {
      ASSERT_LT(MsSince(start), 5000) << "the door never set up its signals";
      caller.Pump(1);
    }
    return;
  }
  if (plan.moment == Moment::NameQuestion) {
    ASSERT_TRUE(caller.WaitFor("Please enter your name:")) << caller.Screen();
    caller.Send(std::string("Jo Smi").substr(0, static_cast<std::size_t>(plan.variant * 2)));
    return;
  }
  ASSERT_TRUE(caller.WaitFor("press a key")) << caller.Screen();
  switch (plan.moment) {
    case Moment::TextScreen:
      caller.Send(plan.variant == 0 ? "?" : "i");
      ASSERT_TRUE(caller.WaitFor(plan.variant == 0 ? "INFO ONE" : "HOW TO PLAY ONE")) << caller.Screen();
      if (plan.variant == 2) {
        caller.Send("x");
        ASSERT_TRUE(caller.WaitFor("HOW TO PLAY TWO")) << caller.Screen();
      }
      break;
    case Moment::Chat:
      sysop->Send("\x1bOS");  // F4
      ASSERT_TRUE(caller.WaitFor("Chat mode engaged")) << caller.Screen();
      if (plan.variant > 0) caller.Send("hello");
      break;
    case Moment::Room:
    case Moment::Box:
      caller.Send(" ");
      ASSERT_TRUE(caller.WaitFor("Room:1")) << caller.Screen();
      if (plan.moment == Moment::Room) {
        if (plan.variant > 0) caller.Send(plan.variant == 1 ? "2" : "8");
      } else if (plan.variant == 0) {
        caller.Pump(300);
        caller.Send("z");
        ASSERT_TRUE(caller.WaitFor("Quit Skarrowpit (Y/N)?")) << caller.Screen();
      } else {
        ASSERT_TRUE(caller.WaitFor(plan.variant == 1 ? "A notice that stays" : "*SCREEEECH*")) << caller.Screen();
      }
      break;
    case Moment::RecordName:
      caller.Send(" ");
      ASSERT_TRUE(caller.WaitFor("Your name, for the records:")) << caller.Screen();
      caller.Send(std::string("Tess").substr(0, static_cast<std::size_t>(plan.variant)));
      break;
    case Moment::ScoreUpdate: {
      // The watcher makes each fsync take 100 ms and logs when one begins,
      // so the drop lands inside the update: in the first game's there are
      // four, the new file's and its folder's, then the new list's and its
      // folder's. Variant 0 waits for the first, 1 for the third, 2 for the
      // fourth.
      caller.Send(" ");
      const int fsyncs = plan.variant == 0 ? 1 : plan.variant + 2;
      const Clock::time_point start = Clock::now();
      for (;;) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int begun = 0;
        for (std::size_t at = text.find("fsync-begin"); at != std::string::npos;
             at = text.find("fsync-begin", at + 1)) {
          ++begun;
        }
        if (begun >= fsyncs) break;
        ASSERT_LT(MsSince(start), 10000) << "the update never began\n" << caller.Screen();
        caller.Pump(2);
      }
      break;
    }
    default:
      break;
  }
}

// One run: what it took, or a failure.
Outcome RunOne(const Plan& plan, int index) {
  Outcome out;
  ScratchDir dir("Hangup" + std::to_string(static_cast<int>(plan.drop)) + "-" + std::to_string(index));
  WriteFolder(dir, plan);
  const std::string log = dir.path() + ".fslog";
  std::filesystem::remove(log);
  std::vector<std::string> env;
  if (plan.moment == Moment::ScoreUpdate) {
    env = FsWatchEnv(dir.path(), {"SKARROW_FS_LOG=" + log, "SKARROW_FS_FSYNC_DELAY_MS=100"});
  }

  std::unique_ptr<CallerTerminal> line;
  std::unique_ptr<PtySession> door;  // the door's own terminal: the caller's (stdio) or the sysop's
  std::unique_ptr<ChildProcess> inetd;  // or none: a socket on its standard input/output
  int deviceFd = -1;
  termios deviceBefore{};
  int socketFlags = -1;
  int noDelayBefore = -1;
  const bool socket = plan.line == Line::Socket || plan.line == Line::StdioSocket || plan.line == Line::Door32;
  if (plan.line == Line::StdioSocket) {
    line = std::make_unique<CallerTerminal>(CallerTerminal::Kind::Telnet);
    socketFlags = ::fcntl(line->DoorFd(), F_GETFL);
    socklen_t size = sizeof noDelayBefore;
    ::getsockopt(line->DoorFd(), IPPROTO_TCP, TCP_NODELAY, &noDelayBefore, &size);
    ChildProcess::Options options{dir.path(), line->DoorEnd(), "", {}};
    for (const std::string& setting : env) {
      options.environment.emplace_back(setting.substr(0, setting.find('=')), setting.substr(setting.find('=') + 1));
    }
    inetd = std::make_unique<ChildProcess>(SKARROW_BINARY, Args(plan, ""), options);
  } else if (plan.line != Line::Stdio) {
    line = std::make_unique<CallerTerminal>(plan.line == Line::Device ? CallerTerminal::Kind::Pty
                                                                      : CallerTerminal::Kind::Telnet);
    std::string option = line->LineOption();
    if (plan.line == Line::Door32) {
      dir.Write("DOOR32.SYS", Door32Sys(plan, line->DoorEnd()));
      option.clear();
    }
    if (plan.line == Line::Device) {
      deviceFd = ::open(option.substr(2).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      EXPECT_EQ(::tcgetattr(deviceFd, &deviceBefore), 0);
    } else {
      socketFlags = ::fcntl(line->DoorFd(), F_GETFL);
      socklen_t size = sizeof noDelayBefore;
      ::getsockopt(line->DoorFd(), IPPROTO_TCP, TCP_NODELAY, &noDelayBefore, &size);
    }
    door = std::make_unique<PtySession>(SKARROW_BINARY, Args(plan, option), dir.path(), PtySession::Console::Utf8, env);
  } else {
    door = std::make_unique<PtySession>(SKARROW_BINARY, Args(plan, ""), dir.path(), PtySession::Console::Utf8, env);
  }
  PtySession* sysop = line ? door.get() : nullptr;
  Caller caller(line ? nullptr : door.get(), line.get(), sysop);
  const int doorPid = inetd ? inetd->Pid() : door->Pid();

  Reach(caller, doorPid, sysop, plan, log);
  if (::testing::Test::HasFatalFailure()) return out;
  caller.Pump(plan.delayMs);

  const Clock::time_point dropped = Clock::now();
  switch (plan.drop) {
    case Drop::StdioPty:
      door->HangUp();
      break;
    case Drop::SocketFin:
    case Drop::StdioSocketFin:
    case Drop::SerialDevice:
      line->HangUp();
      break;
    case Drop::SocketRst:
    case Drop::StdioSocketRst:
      line->Reset();
      break;
    case Drop::Sighup:
    case Drop::Sigterm:
      ::kill(doorPid, plan.drop == Drop::Sighup ? SIGHUP : SIGTERM);
      if (plan.bothSignals) ::kill(doorPid, plan.drop == Drop::Sighup ? SIGTERM : SIGHUP);
      break;
  }
  const int code = inetd ? inetd->WaitExit(kWatchdogPauseMs + 4000) : door->WaitExit(kWatchdogPauseMs + 4000);
  out.exitMs = MsSince(dropped);
  out.watchdogShown =
      sysop != nullptr && sysop->Output().find("** FOSSIL carrier watchdog disabled **") != std::string::npos;
  EXPECT_EQ(code, 0);
  EXPECT_LE(out.exitMs, kExitLimitMs + (out.watchdogShown ? kWatchdogPauseMs : 0));

  // The terminals and the line as they were found.
  const bool signalled = plan.drop == Drop::Sighup || plan.drop == Drop::Sigterm;
  if (door && (sysop != nullptr || signalled)) {
    EXPECT_TRUE(door->TerminalRestored()) << "the door's terminal";
  }
  if (deviceFd >= 0) {
    termios after{};
    // A closed pty has hung up for good; only a line still up can be read.
    if (signalled) {
      EXPECT_EQ(::tcgetattr(deviceFd, &after), 0);
      EXPECT_TRUE(SameSettings(deviceBefore, after)) << "the /T device's settings";
    }
    ::close(deviceFd);
  }
  if (socket) {
    EXPECT_EQ(::fcntl(line->DoorFd(), F_GETFL), socketFlags) << "the socket's blocking mode";
    int noDelay = -1;
    socklen_t size = sizeof noDelay;
    ::getsockopt(line->DoorFd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
    EXPECT_EQ(noDelay, noDelayBefore);
    if (signalled) {
      // The BBS gets its socket back open: what it sends still reaches the caller.
      EXPECT_EQ(::write(line->DoorFd(), "BACK", 4), 4);
      caller.WaitFor("BACK", 2000);
      EXPECT_NE(line->Output().find("BACK"), std::string::npos) << "the socket still carries the BBS's bytes";
    }
  }

  // Nothing left behind in the door's folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.rfind(".pedescor.dat.", 0) == 0) << "work file left: " << name;
  }
  EXPECT_TRUE(NodeFolderSockets(dir.path() + "/.nodes").empty()) << "a node socket left";
  const std::string scores = dir.path() + "/pedescor.dat";
  if (std::filesystem::exists(scores)) {
    const int fd = ::open(scores.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &lock), 0);
    EXPECT_EQ(lock.l_type, F_UNLCK) << "the score file is still locked";
    ::close(fd);
    const std::string content = dir.Read("pedescor.dat");
    EXPECT_EQ(WholeListFault(content), "");
    out.scores = content;
  }
  std::filesystem::remove(log);
  return out;
}

class Hangups : public ::testing::TestWithParam<Drop> {};

TEST_P(Hangups, EveryRunEndsAtOnceAndLeavesNothingBehind) {
  const Drop drop = GetParam();
  const int runs = EnvOr("SKARROW_HANGUP_RUNS", 0);
  const unsigned seed = static_cast<unsigned>(EnvOr("SKARROW_HANGUP_SEED", static_cast<int>(::getpid())));
  SCOPED_TRACE("SKARROW_HANGUP_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);

  const bool signal = drop == Drop::Sighup || drop == Drop::Sigterm;
  std::vector<Moment> moments = {Moment::Start, Moment::Title,        Moment::TextScreen, Moment::Room,
                                 Moment::Box,   Moment::NameQuestion, Moment::RecordName, Moment::ScoreUpdate};
  // The chat needs the sysop's keyboard: a console of its own.
  if (drop != Drop::StdioPty && drop != Drop::StdioSocketFin && drop != Drop::StdioSocketRst) {
    moments.push_back(Moment::Chat);
  }
  const int count = runs > 0 ? runs : static_cast<int>(moments.size());

  int64_t worst = -1;
  int64_t worstShown = -1;
  int64_t worstElsewhere = -1;
  std::string worstPlan;
  int shown = 0;
  for (int i = 0; i < count; ++i) {
    Plan plan;
    plan.drop = drop;
    plan.moment = moments[static_cast<std::size_t>(i) % moments.size()];
    switch (drop) {
      case Drop::StdioPty:
        plan.line = Line::Stdio;
        break;
      case Drop::SocketFin:
      case Drop::SocketRst:
        // Every other run the socket is named by DOOR32.SYS instead of /H.
        plan.line = i % 2 == 1 ? Line::Door32 : Line::Socket;
        break;
      case Drop::StdioSocketFin:
      case Drop::StdioSocketRst:
        plan.line = Line::StdioSocket;
        break;
      case Drop::SerialDevice:
        plan.line = Line::Device;
        break;
      case Drop::Sighup:
      case Drop::Sigterm:
        plan.line = static_cast<Line>(random() % 5);
        break;
    }
    // The name question is GENERIC's: its line is a socket named by /H.
    if (plan.moment == Moment::NameQuestion && plan.line == Line::Door32) plan.line = Line::Socket;
    if (plan.moment == Moment::Chat && (plan.line == Line::Stdio || plan.line == Line::StdioSocket)) {
      plan.line = Line::Device;
    }
    plan.variant = static_cast<int>(random() % 3);
    plan.delayMs = static_cast<int>(random() % (plan.moment == Moment::ScoreUpdate ? 250 : 400));
    plan.watchdog = random() % 3 == 0;
    plan.bothSignals = signal && random() % 3 == 0;
    SCOPED_TRACE("run " + std::to_string(i) + ": " + plan.Describe());
    const Outcome out = RunOne(plan, i);
    if (::testing::Test::HasFatalFailure()) return;
    if (out.watchdogShown) {
      ++shown;
      worstShown = std::max(worstShown, out.exitMs);
    } else {
      if (out.exitMs > worst) {
        worst = out.exitMs;
        worstPlan = plan.Describe();
      }
      // The update's fsyncs are slowed on purpose; the rest shows the door's own pace.
      if (plan.moment != Moment::ScoreUpdate) worstElsewhere = std::max(worstElsewhere, out.exitMs);
    }
  }
  std::printf(
      "hang-ups, %s: %d runs, worst exit %lld ms (%s), %lld ms outside the slowed score update; %d with the "
      "watchdog message shown, worst %lld ms\n",
      DropName(drop), count, static_cast<long long>(worst), worstPlan.c_str(), static_cast<long long>(worstElsewhere),
      shown, static_cast<long long>(worstShown));
  RecordProperty("worst_exit_ms", static_cast<int>(worst));
  RecordProperty("worst_exit_with_watchdog_message_ms", static_cast<int>(worstShown));
}

// A BBS that sends SIGHUP and SIGTERM at once, while the game's update is
// under way: the second signal ends the program at once, but only once the
// new list is in place, so the game is saved and no work file is left; the
// line is given back whole (the socket's TCP_NODELAY too).
TEST(HangupSignals, BothAtOnceInTheMiddleOfAnUpdateLetItFinish) {
  for (Line line : {Line::Stdio, Line::Socket, Line::Device, Line::StdioSocket, Line::Door32}) {
    Plan plan;
    plan.drop = Drop::Sighup;
    plan.line = line;
    plan.moment = Moment::ScoreUpdate;
    plan.variant = 1;  // in the fsync of the new list
    plan.delayMs = 20;
    plan.bothSignals = true;
    SCOPED_TRACE(plan.Describe());
    const Outcome out = RunOne(plan, static_cast<int>(line));
    EXPECT_NE(out.scores.find("\r\nJo who escaped from room 1\r\n"), std::string::npos) << "the game was saved";
  }
}

std::string WayName(const ::testing::TestParamInfo<Drop>& way) {
  switch (way.param) {
    case Drop::StdioPty:
      return "StdioPty";
    case Drop::SocketFin:
      return "SocketFin";
    case Drop::SocketRst:
      return "SocketRst";
    case Drop::StdioSocketFin:
      return "StdioSocketFin";
    case Drop::StdioSocketRst:
      return "StdioSocketRst";
    case Drop::SerialDevice:
      return "SerialDevice";
    case Drop::Sighup:
      return "Sighup";
    case Drop::Sigterm:
      return "Sigterm";
  }
  return "Other";
}

INSTANTIATE_TEST_SUITE_P(Ways, Hangups,
                         ::testing::Values(Drop::StdioPty, Drop::SocketFin, Drop::SocketRst, Drop::StdioSocketFin,
                                           Drop::StdioSocketRst, Drop::SerialDevice, Drop::Sighup, Drop::Sigterm),
                         WayName);

}  // namespace
}  // namespace skarrow

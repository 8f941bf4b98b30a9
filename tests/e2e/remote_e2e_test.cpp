#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"
#include "support/pty_harness.h"
#include "support/test_rooms.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int Count(const std::string& haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// The processor time a process has used so far, in milliseconds.
int64_t CpuMs(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  int64_t user = 0;
  int64_t system = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) user = std::stoll(field);
    if (n == 15) system = std::stoll(field);
  }
  return (user + system) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// A remote caller on a line of its own, the sysop on the door's terminal: the
// door runs in CMDLINE mode for "Jo" on COM1, and each side has an emulator.
class RemoteE2e : public ::testing::Test {
 protected:
  RemoteE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "REMOTE TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT", kPlainRoom);
  }

  static std::vector<std::string> Args(const std::string& lineOption) {
    std::vector<std::string> args{"CMDLINE"};
    if (!lineOption.empty()) args.push_back(lineOption);
    for (const char* value : {"Jo", "1", "38400", "30"}) args.emplace_back(value);
    return args;
  }

  // From the title into room 1, then steer down: the head leaves row 2.
  template <typename Screen>
  void PlayAndSteer(Screen& caller) {
    caller.Send(" ");
    ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
    ASSERT_TRUE(caller.WaitForText("@")) << caller.ScreenText();
    EXPECT_EQ(HeadRow(caller), 2) << caller.ScreenText();
    caller.Send("2");
    const auto start = Clock::now();
    while (HeadRow(caller) <= 3 && MsSince(start) < 4000) caller.Pump(100);
    EXPECT_GT(HeadRow(caller), 3) << "the caller's key steers\n" << caller.ScreenText();
  }

  // Both sides reach the title, then the sysop's F4 opens the chat.
  static void OpenChat(CallerTerminal& caller, PtySession& sysop) {
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
    sysop.Send("\x1bOS");  // F4
    ASSERT_TRUE(caller.WaitForText("The Sysop is here! Chat mode engaged.")) << caller.ScreenText();
    ASSERT_TRUE(sysop.WaitForText("** Press ESCape to end Chat mode.")) << sysop.ScreenText();
  }

  // The caller hangs up; the door says goodbye on the sysop's screen and
  // ends with exit code 0 within a couple of seconds.
  template <typename Line>
  void HangUpEndsTheDoor(Line& caller, PtySession& sysop) {
    const auto start = Clock::now();
    caller.HangUp();
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    const int64_t took = MsSince(start);
    RecordProperty("hangup_to_exit_ms", static_cast<int>(took));
    EXPECT_LT(took, 2500);
    EXPECT_NE(sysop.Output().find("Returning you to the BBS..."), std::string::npos) << sysop.ScreenText();
    EXPECT_TRUE(sysop.TerminalRestored());
  }

  ScratchDir dir_;
};

TEST_F(RemoteE2e, SerialCallerSeesTheTitleAndSteersTheGame) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText() << "\n--- sysop\n" << sysop.ScreenText();
  EXPECT_EQ(caller.Row(0), "REMOTE TITLE");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "REMOTE TITLE");
  // The line answered as a FOSSIL; the sysop's bar stays on the local screen.
  EXPECT_EQ(sysop.Output().find("FOSSIL initialization failed"), std::string::npos) << sysop.ScreenText();
  EXPECT_NE(sysop.Row(24).find("Jo"), std::string::npos) << sysop.ScreenText();
  EXPECT_EQ(caller.ScreenText().find("Time left:"), std::string::npos) << caller.ScreenText();
  // The caller gets the program's bytes: CR LF line ends, no local translation.
  EXPECT_NE(caller.Output().find("REMOTE TITLE"), std::string::npos);

  PlayAndSteer(caller);
  // The sysop watches the same game.
  ASSERT_TRUE(sysop.WaitForText("Room:1")) << sysop.ScreenText();
  EXPECT_GT(HeadRow(sysop), 2) << sysop.ScreenText();

  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, SysopChatsWithTheCallerBothWays) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  ASSERT_NO_FATAL_FAILURE(OpenChat(caller, sysop));
  EXPECT_EQ(caller.ScreenText().find("Press ESCape"), std::string::npos) << "the chat banner is the sysop's alone";
  EXPECT_EQ(caller.ScreenText().find("REMOTE TITLE"), std::string::npos);

  sysop.Send("hello jo");
  ASSERT_TRUE(caller.WaitForText("hello jo")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("hello jo")) << sysop.ScreenText();
  sysop.Send("\r");
  caller.Send("hi sysop");
  ASSERT_TRUE(sysop.WaitForText("hi sysop")) << sysop.ScreenText();
  ASSERT_TRUE(caller.WaitForText("hi sysop")) << caller.ScreenText();
  // The caller's ESC is just a byte; the sysop's ESC ends the chat and the
  // screen comes back on both sides.
  caller.Send("\x1b");
  caller.Pump(300);
  EXPECT_EQ(caller.ScreenText().find("REMOTE TITLE"), std::string::npos) << caller.ScreenText();
  sysop.Send("\x1b");
  ASSERT_TRUE(caller.WaitForText("REMOTE TITLE")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("REMOTE TITLE")) << sysop.ScreenText();
  EXPECT_EQ(caller.ScreenText().find("hi sysop"), std::string::npos) << caller.ScreenText();

  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, TheCallersControlsInTheChatDoNotActOnTheSysopsTerminal) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  ASSERT_NO_FATAL_FAILURE(OpenChat(caller, sysop));

  // A window title and a write to the sysop's clipboard: each control byte
  // is one block on the sysop's screen.
  caller.Send("\x1b]0;owned\a\x1b]52;c;b3duZWQ=\aok");
  ASSERT_TRUE(sysop.WaitForText("\u25a0]0;owned\u25a0\u25a0]52;c;b3duZWQ=\u25a0ok")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Output().find("\x1b]"), std::string::npos);
  EXPECT_EQ(sysop.Output().find('\a'), std::string::npos);
  // The caller's own screen gets its bytes back as they were typed.
  ASSERT_TRUE(caller.WaitForText("ok")) << caller.ScreenText();
  EXPECT_NE(caller.Output().find("\x1b]0;owned\a\x1b]52;c;b3duZWQ=\aok"), std::string::npos);
  // A Backspace after a control takes the whole of it away.
  caller.Send("\x1b\b!");
  ASSERT_TRUE(sysop.WaitForText("\u25a0ok!")) << sysop.ScreenText();
  for (int n = 0; n < 100 && caller.Output().find("ok\x1b\b \b!") == std::string::npos; ++n) caller.Pump(20);
  EXPECT_NE(caller.Output().find("ok\x1b\b \b!"), std::string::npos);

  sysop.Send("\x1b");
  ASSERT_TRUE(sysop.WaitForText("REMOTE TITLE")) << sysop.ScreenText();
  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, ASecondMessageEntryInsideTheFirstGivesTheCallerBack) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("\x1b[15~");  // F5
  ASSERT_TRUE(caller.WaitForText("Please wait.")) << caller.ScreenText();
  ASSERT_TRUE(sysop.WaitForText("Enter a one-line message")) << sysop.ScreenText();
  sysop.Send("\x1b[15~");  // F5 again, inside the entry
  sysop.Pump(200);
  for (int n = 0; n < 2; ++n) {
    sysop.Send("\x1b");
    sysop.Pump(300);
  }
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  // The caller's line is the door's again: its key starts the game.
  PlayAndSteer(caller);
  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, TelnetCallerOnAnInheritedSocketPlays) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText() << "\n--- sysop\n" << sysop.ScreenText();
  EXPECT_EQ(caller.Row(0), "REMOTE TITLE");
  // Character mode is asked for before anything else reaches the client.
  EXPECT_EQ(caller.Output().substr(0, 6), "\xff\xfb\x01\xff\xfb\x03");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();

  PlayAndSteer(caller);
  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, ATcpSocketOnStandardInputOutputIsATelnetLine) {
  // inetd and the like hand the caller's connection over as standard input
  // and output; no /H is given. The door speaks telnet on it, as with /H0,
  // and there is no local screen to copy to the same socket.
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  ChildProcess door(SKARROW_BINARY, Args(""), {dir_.path(), caller.DoorEnd(), "", {}});
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  EXPECT_EQ(caller.Output().substr(0, 6), "\xff\xfb\x01\xff\xfb\x03");
  caller.Pump(200);
  EXPECT_EQ(Count(caller.Output(), "REMOTE TITLE"), 1) << "no local copy on the caller's socket";
  EXPECT_EQ(caller.Output().find("Using Command-Line mode"), std::string::npos);
  // The client's answers are taken apart; the key after them plays.
  caller.Send("\xff\xfd\x01\xff\xfd\x03");
  PlayAndSteer(caller);
  caller.HangUp();
  EXPECT_EQ(door.WaitExit(3000), 0);
}

// The descriptors from 3 up that process `pid` opened itself (close-on-exec:
// none the process inherited has the flag), with what each one is.
std::vector<std::pair<int, std::string>> OwnDescriptors(int pid) {
  constexpr unsigned long kCloseOnExec = 02000000;  // O_CLOEXEC in fdinfo's octal flags
  std::vector<std::pair<int, std::string>> own;
  const std::string proc = "/proc/" + std::to_string(pid);
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    std::ifstream info(proc + "/fdinfo/" + std::to_string(fd));
    std::string field;
    unsigned long flags = 0;
    while (info >> field) {
      if (field == "flags:" && info >> std::oct >> flags) break;
    }
    std::error_code error;
    if (fd >= 3 && (flags & kCloseOnExec) != 0) own.emplace_back(fd, std::filesystem::read_symlink(entry, error));
  }
  return own;
}

// Pumps the session until the bytes it wrote hold `text`; false after `ms`.
bool WaitForOutput(PtySession& session, const std::string& text, int ms) {
  const auto start = Clock::now();
  while (session.Output().find(text) == std::string::npos) {
    if (MsSince(start) >= ms) return false;
    session.Pump(50);
  }
  return true;
}

TEST_F(RemoteE2e, AHandleThatHoldsNoCallerIsRefusedWithItsReason) {
  // The door's own descriptors, as a start with /H99 (not open) has them.
  std::vector<std::pair<int, std::string>> own;
  {
    PtySession door(SKARROW_BINARY, Args("/H99"), dir_.path());
    ASSERT_TRUE(WaitForOutput(door, "descriptor 99: Bad file descriptor", 5000)) << door.Output();
    own = OwnDescriptors(door.Pid());
  }
  std::string kinds;
  for (const auto& [fd, what] : own) kinds += std::to_string(fd) + " " + what + "\n";
  auto has = [&](const std::string& what) { return kinds.find(what) != std::string::npos; };
  ASSERT_TRUE(has(" pipe:") && has("/.nodes\n") && has(" socket:")) << "the wake-up pipe, the node folder and the "
                                                                       "monitor's socket:\n" << kinds;

  // /H names the descriptor, or DOOR32.SYS does for a telnet caller: each
  // is refused at once with its reason, not taken for a lost carrier.
  auto refused = [&](int fd, const std::string& byH, const std::string& byDoor32) {
    const std::string n = std::to_string(fd);
    {
      SCOPED_TRACE("/H" + n);
      PtySession door(SKARROW_BINARY, Args("/H" + n), dir_.path());
      EXPECT_TRUE(WaitForOutput(door, "** The caller's line cannot be used: descriptor " + n + ": " + byH + " **", 3000))
          << door.Output();
      EXPECT_EQ(door.Output().find("Carrier lost"), std::string::npos) << door.Output();
    }
    {
      SCOPED_TRACE("DOOR32.SYS handle " + n);
      dir_.Write("DOOR32.SYS", "2\r\n" + n + "\r\n38400\r\nThe Pit\r\n12\r\nJo\r\nJo\r\n20\r\n30\r\n1\r\n1\r\n");
      PtySession door(SKARROW_BINARY, {"DOOR32"}, dir_.path());
      EXPECT_TRUE(WaitForOutput(door, "Door32 door file \".\\DOOR32.SYS\": handle " + n + " " + byDoor32, 3000))
          << door.Output();
    }
  };
  for (const auto& [fd, what] : own) {
    SCOPED_TRACE(what);
    refused(fd, "Bad file descriptor", "is not an open descriptor\r\n");
  }
  // Sockets that a BBS might hand on by mistake (its listening socket, one
  // it never connected): made after the door's own were looked at, and
  // inherited by the door.
  sockaddr_in address{};
  const int listening = LoopbackListener(address);
  ASSERT_GE(listening, 0);
  const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
  refused(listening, "a listening socket, not a connection", "is a listening socket, not a connection\r\n");
  refused(unconnected, "a socket that is not connected", "is a socket that is not connected\r\n");
  ::close(listening);
  ::close(unconnected);
}

TEST_F(RemoteE2e, AUnixSocketOnStandardInputOutputCarriesPlainBytes) {
  // A BBS that relays the caller through a socket pair does the telnet work
  // itself: no negotiation from the door.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  ChildProcess door(SKARROW_BINARY, Args(""), {dir_.path(), fds[1], "", {}});
  ::close(fds[1]);
  std::string got;
  const auto start = Clock::now();
  while (got.find("press a key") == std::string::npos && MsSince(start) < 5000) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(got.find("REMOTE TITLE"), std::string::npos) << got;
  EXPECT_EQ(got.find('\xff'), std::string::npos) << "no telnet command";
  ::close(fds[0]);
  EXPECT_EQ(door.WaitExit(3000), 0);
}

TEST_F(RemoteE2e, AHangUpDuringATimedBoxEndsTheVisitWithinASecond) {
  // Room 1 greets the caller with a box that stays five seconds.
  const std::string map = dir_.Read("MAP1.TXT");
  const std::size_t header = map.find('\n') + 1;
  dir_.Write("MAP1.TXT", map.substr(0, header) + "@EVENT DELAY=1 MSGDELAY=5 MSGLOC=8,4 MSG=1\r\n" +
                             "A notice that stays\r\n" + map.substr(header));
  struct Case {
    const char* what;
    CallerTerminal::Kind kind;
  };
  const Case cases[] = {
      {"serial line: POLLHUP and EIO", CallerTerminal::Kind::Pty},
      {"telnet socket: end of file", CallerTerminal::Kind::Telnet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerTerminal caller(c.kind);
    PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
    if (c.kind == CallerTerminal::Kind::Telnet) caller.CloseDoorEnd();
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    caller.Send(" ");
    ASSERT_TRUE(caller.WaitForText("A notice that stays")) << caller.ScreenText();
    const auto start = Clock::now();
    caller.HangUp();
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    const int64_t took = MsSince(start);
    RecordProperty(c.kind == CallerTerminal::Kind::Pty ? "serial_box_hangup_ms" : "telnet_box_hangup_ms",
                   static_cast<int>(took));
    EXPECT_LT(took, 1000) << "the box's five seconds do not hold a caller who has gone";
    EXPECT_NE(sysop.Output().find("Returning you to the BBS..."), std::string::npos) << sysop.ScreenText();
  }
}

TEST_F(RemoteE2e, WatchdogEndsTheVisitWhenTheCallerHangsUpAndTheSysopReadsWhy) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  std::vector<std::string> args = Args(caller.LineOption());
  args.insert(args.begin() + 1, "/C");
  PtySession sysop(SKARROW_BINARY, args, dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key", 8000)) << sysop.ScreenText();
  EXPECT_NE(sysop.Output().find("** FOSSIL carrier watchdog activated for duration of program **"), std::string::npos);
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
  const auto start = Clock::now();
  caller.HangUp();
  // The exit routine's message stays its two seconds on the sysop's screen,
  // hang-up or not.
  ASSERT_TRUE(sysop.WaitForText("** FOSSIL carrier watchdog disabled **", 1000)) << sysop.ScreenText();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  const int64_t took = MsSince(start);
  RecordProperty("watchdog_hangup_to_exit_ms", static_cast<int>(took));
  EXPECT_GE(took, 2000);
  EXPECT_LT(took, 3000);
  const std::string& shown = sysop.Output();
  EXPECT_LT(shown.find("** FOSSIL carrier watchdog disabled **"), shown.find("Returning you to the BBS..."));
  EXPECT_TRUE(sysop.TerminalRestored());
}

TEST_F(RemoteE2e, WatchdogMessageWithNobodyToReadItHoldsNoHangUp) {
  // The caller is on the door's standard input/output: there is no local
  // screen, so the pause after the watchdog message is cut like any other.
  std::vector<std::string> args = Args("");
  args.insert(args.begin() + 1, "/C");
  PtySession caller(SKARROW_BINARY, args, dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key", 8000)) << caller.ScreenText();
  EXPECT_EQ(caller.Output().find("watchdog"), std::string::npos) << "the sysop's lines stay off the caller's screen";
  const auto start = Clock::now();
  caller.HangUp();
  EXPECT_EQ(caller.WaitExit(5000), 0);
  EXPECT_LT(MsSince(start), 1000);
}

TEST_F(RemoteE2e, SignalsEndTheVisitAndGiveTheSerialLineBackAsItWas) {
  struct Case {
    const char* what;
    std::vector<int> signals;
  };
  const Case cases[] = {
      {"SIGTERM", {SIGTERM}},
      {"SIGHUP", {SIGHUP}},
      {"SIGHUP then SIGTERM at once", {SIGHUP, SIGTERM}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerTerminal caller(CallerTerminal::Kind::Pty);
    const std::string option = caller.LineOption();
    const int slave = ::open(option.substr(2).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    PtySession sysop(SKARROW_BINARY, Args(option), dir_.path());
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u) << "the line is raw while the door has it";
    const auto start = Clock::now();
    for (int signal : c.signals) ::kill(sysop.Pid(), signal);
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    EXPECT_LT(MsSince(start), 2500);
    EXPECT_TRUE(sysop.TerminalRestored());
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(slave);
  }
}

TEST_F(RemoteE2e, IdleNodeCostsNextToNothing) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, Args(caller.LineOption()), dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  const int64_t before = CpuMs(sysop.Pid());
  sysop.Pump(2000);
  const int64_t used = CpuMs(sysop.Pid()) - before;
  RecordProperty("idle_cpu_ms_per_2s", static_cast<int>(used));
  EXPECT_LT(used, 100) << "the door waiting at the title used " << used << " ms of processor time in 2 s";
  HangUpEndsTheDoor(caller, sysop);
}

TEST_F(RemoteE2e, StdioCallerHasTheTerminalToItself) {
  // The BBS runs the door on a pty that is the caller's line: there is no
  // local screen, so the caller sees each text once and no sysop bar.
  PtySession caller(SKARROW_BINARY, Args(""), dir_.path());
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
  EXPECT_EQ(caller.Row(0), "REMOTE TITLE");
  caller.Pump(200);
  EXPECT_EQ(Count(caller.Output(), "REMOTE TITLE"), 1);
  EXPECT_EQ(caller.ScreenText().find("Time left:"), std::string::npos) << caller.ScreenText();
  // The sysop's start-up lines never reach the caller; the banner does, once,
  // sent to the caller on purpose after the line was chosen.
  EXPECT_EQ(caller.Output().find("Using Command-Line mode"), std::string::npos);
  EXPECT_EQ(caller.Output().find("Name:"), std::string::npos);
  EXPECT_EQ(Count(caller.Output(), "Skarrowpit v1.1"), 1);

  PlayAndSteer(caller);
  // The caller's F-keys are bytes of the game, never the sysop's keys.
  caller.Send("\x1bOS");
  caller.Pump(300);
  EXPECT_EQ(caller.ScreenText().find("Chat mode"), std::string::npos) << caller.ScreenText();

  const auto start = Clock::now();
  caller.HangUp();
  EXPECT_EQ(caller.WaitExit(5000), 0);
  EXPECT_LT(MsSince(start), 2500);
}

// A caller pastes a megabyte of text at the title, then presses Q. The
// door's console is a file, as under a BBS that logs the door's output. The
// line keeps only what a FOSSIL's receive buffer would, so the paste costs
// little, the sysop's log stays small and Q is answered at once. A flood of
// telnet negotiation is taken apart just as fast.
TEST_F(RemoteE2e, FloodsAtTheTitleCostLittleAndQIsAnsweredAtOnce) {
  struct Case {
    const char* what;
    CallerTerminal::Kind kind;
    std::string unit;  // no key the title acts on
    int count;
  } cases[] = {
      {"paste on a serial line", CallerTerminal::Kind::Pty, "xyzw", 250000},
      {"paste on a telnet socket", CallerTerminal::Kind::Telnet, "xyzw", 250000},
      // DO TTYPE, WILL NAWS, a terminal-type subnegotiation: 10 MB.
      {"negotiation on a telnet socket", CallerTerminal::Kind::Telnet,
       "\xff\xfd\x18\xff\xfb\x1f\xff\xfa\x18" + std::string(1, '\0') + "xterm\xff\xf0", 526316},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerTerminal caller(c.kind);
    const std::string console = dir_.path() + "/console.out";
    std::vector<std::string> args = Args(caller.LineOption());
    args.insert(args.begin(), SKARROW_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      ::execv(SKARROW_BINARY, argv.data());
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    caller.CloseDoorEnd();
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    const auto logged = [&] { return std::filesystem::file_size(console); };
    const uintmax_t logBefore = logged();

    const auto start = Clock::now();
    std::string flood;
    for (int i = 0; i < c.count; ++i) flood += c.unit;
    caller.Send(flood);
    // The caller waits until the screen has been still for a moment.
    for (std::size_t seen = 0; seen != caller.Output().size() && MsSince(start) < 1500;) {
      seen = caller.Output().size();
      caller.Pump(150);
    }
    caller.Send("q");
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0 && MsSince(start) < 10000) caller.Pump(20);
    const int64_t took = MsSince(start);
    if (took >= 10000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    RecordProperty("paste_to_exit_ms", static_cast<int>(took));
    EXPECT_LT(took, 2000) << "from the paste to the exit";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int64_t cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    EXPECT_LT(cpuMs, 2000) << "processor time of the door";
    EXPECT_LT(logged() - logBefore, 1u << 20) << "bytes the sysop's log took";
    // The last bytes the door sent may still wait on the line once it has ended.
    caller.Pump(100);
    EXPECT_NE(caller.Output().find("Returning you to the BBS..."), std::string::npos);
  }
}

}  // namespace
}  // namespace skarrow

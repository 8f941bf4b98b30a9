#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/pty_harness.h"
#include "support/without_system_log.h"

namespace skarrow {
namespace {

// The real door writing a file log: one stamped line per event.
class LogE2e : public ::testing::Test {
 protected:
  LogE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "LOG TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  }
  // The environment belongs to the whole test process, so a path set by one test would otherwise
  // reach doors started by later ones.
  ~LogE2e() override { ::setenv("SKARROW_LOG", "none", 1); }

  // The lines of a log file in the scratch folder, each without its stamp
  // ("2024-05-01T12:34:56+0200 "), which must be there.
  std::vector<std::string> LogLines(const std::string& name) {
    std::istringstream in(dir_.Read(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // The stamp is 10 characters of date, the T at index 10, 8 of time and 5 of zone offset, so
      // the first blank is at 24. A line without a blank fails the check but is kept whole.
      const std::size_t blank = line.find(' ');
      EXPECT_EQ(blank, 24u) << line;
      EXPECT_EQ(line[10], 'T') << line;
      lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
  }

  ScratchDir dir_;
};

TEST_F(LogE2e, AVisitLeavesItsLinesInTheFileTheSysopNamed) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  const std::string line = caller.LineOption();
  PtySession sysop(SKARROW_BINARY, {"CMDLINE", "/N5", "/Eskarrow.log", line, "Jo \"Ace\"", "1", "38400", "30"},
                   dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("\x1bOQ");  // F2
  // 30 minutes plus the one from F2. Waiting for it here puts the key's log line before the
  // hang-up's end line.
  ASSERT_TRUE(sysop.WaitForText("Time left:31")) << sysop.ScreenText();
  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);

  const std::string ident = "skarrow[" + std::to_string(sysop.Pid()) + "]: ";
  // The whole list is compared, so an extra, missing or reordered line fails too. The caller's
  // double quotes are expected as single ones, since the log puts double quotes around the value.
  EXPECT_EQ(LogLines("skarrow.log"),
            (std::vector<std::string>{
                ident + "node=5 start mode=CMDLINE transport=serial device=\"" + line.substr(2) +
                    "\" com=1 baud=38400 caller=\"Jo 'Ace'\" minutes=30",
                ident + "node=5 sysop key=F2 action=time minutes=31",
                ident + "node=5 end reason=carrier-lost",
            }));
}

// The start line says how the caller reaches the door, as the platform found
// the line: a telnet caller on a TCP socket on standard input/output (inetd),
// on a socket the BBS left open (/H), or a BBS's own stream on standard
// input/output.
TEST_F(LogE2e, TheStartLineNamesTheCallersLine) {
  const std::vector<std::string> caller = {"Jo", "1", "38400", "30"};
  const auto args = [&caller](std::vector<std::string> first) {
    first.insert(first.end(), caller.begin(), caller.end());
    return first;
  };
  // Gives an empty string while the log has no lines, which the polling loop below relies on.
  const auto startOf = [this](const std::string& log) {
    const std::vector<std::string> lines = LogLines(log);
    return lines.empty() ? std::string() : lines.front();
  };
  {
    SCOPED_TRACE("a TCP socket on standard input/output");
    CallerTerminal telnet(CallerTerminal::Kind::Telnet);
    ChildProcess door(SKARROW_BINARY, args({"CMDLINE", "/Einetd.log"}), {dir_.path(), telnet.DoorEnd(), "", {}});
    telnet.CloseDoorEnd();
    ASSERT_TRUE(telnet.WaitForText("press a key")) << telnet.ScreenText();
    telnet.HangUp();
    EXPECT_EQ(door.WaitExit(5000), 0);
    EXPECT_NE(startOf("inetd.log").find(" start mode=CMDLINE transport=stdio-socket com=1 "), std::string::npos)
        << startOf("inetd.log");
  }
  {
    SCOPED_TRACE("a socket the BBS left open");
    CallerTerminal telnet(CallerTerminal::Kind::Telnet);
    const std::string option = telnet.LineOption();
    PtySession sysop(SKARROW_BINARY, args({"CMDLINE", "/Eh.log", option}), dir_.path());
    telnet.CloseDoorEnd();
    ASSERT_TRUE(telnet.WaitForText("press a key")) << telnet.ScreenText();
    telnet.HangUp();
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    // The option without its first two characters is the descriptor number, so /H7 would have to
    // be logged as fd=7.
    EXPECT_NE(startOf("h.log").find(" transport=socket fd=" + option.substr(2) + " com=1 "),
              std::string::npos)
        << startOf("h.log");
  }
  {
    SCOPED_TRACE("a BBS's Unix socket on standard input/output");
    int fds[2];
    // Close-on-exec keeps fds[0] out of the door. A copy there would hold the connection open
    // after the test closes its own end.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    ChildProcess door(SKARROW_BINARY, args({"CMDLINE", "/Eunix.log"}), {dir_.path(), fds[1], "", {}});
    ::close(fds[1]);
    const auto start = std::chrono::steady_clock::now();
    // No terminal emulator reads this socket, so the log itself shows that the door has started.
    while (startOf("unix.log").empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fds[0]);
    EXPECT_EQ(door.WaitExit(5000), 0);
    EXPECT_NE(startOf("unix.log").find(" transport=stdio com=1 "), std::string::npos) << startOf("unix.log");
  }
}

TEST_F(LogE2e, TheEnvironmentNamesTheLogAndAFolderThatGoesIsReportedOnce) {
  std::filesystem::create_directory(dir_.path() + "/logs");
  ::setenv("SKARROW_LOG", (dir_.path() + "/logs/node.log").c_str(), 1);
  PtySession sysop(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  ASSERT_EQ(LogLines("logs/node.log").size(), 1u);
  // The start line is already written. The next event can fail only if the door opens the path
  // again, as a descriptor kept open would still accept writes.
  std::filesystem::remove_all(dir_.path() + "/logs");

  sysop.Send("\x1bOQ");  // F2: an event for the log
  ASSERT_TRUE(sysop.WaitForText("Nothing more is logged.")) << sysop.ScreenText();
  EXPECT_NE(sysop.Output().find("** The log cannot be written (" + dir_.path() +
                                "/logs/node.log: No such file or directory)"),
            std::string::npos)
      << sysop.ScreenText();
  // The game goes on, and the log is not tried again.
  sysop.Send("\x1bOQ");
  // A local game starts with 240 minutes, and two F2 keys make 242, so the second event was
  // handled without a log.
  ASSERT_TRUE(sysop.WaitForText("Time left:242")) << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  const std::string& output = sysop.Output();
  const std::string report = "Nothing more is logged.";
  // First and last match coincide only for a single report; the wait above has already shown there
  // is one.
  EXPECT_EQ(output.find(report), output.rfind(report));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/logs"));
}

TEST_F(LogE2e, ALogThatIsNoFileIsReportedAndTheDoorPlaysOn) {
  // A folder takes the log's name, so the very first write fails and the report needs no key.
  std::filesystem::create_directory(dir_.path() + "/a-folder");
  PtySession sysop(SKARROW_BINARY, {"LOCAL", "/Ea-folder"}, dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_NE(sysop.Output().find("** The log cannot be written (a-folder: Is a directory). Nothing more is logged. **"),
            std::string::npos)
      << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
}

// A folder others can write could hold a link planted to lead the lines
// elsewhere: the sysop hears once why the log stays empty, and plays on.
TEST_F(LogE2e, ALogInAFolderOthersCanWriteIsRefusedAndTheDoorPlaysOn) {
  std::filesystem::create_directory(dir_.path() + "/shared");
  std::filesystem::permissions(dir_.path() + "/shared", std::filesystem::perms::all);
  PtySession sysop(SKARROW_BINARY, {"LOCAL", "/Eshared/node.log"}, dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  EXPECT_NE(sysop.Output().find("** The log cannot be written (shared/node.log: in a folder others can write). "
                                "Nothing more is logged. **"),
            std::string::npos)
      << sysop.Output();
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/shared/node.log"));
}

// A machine without a system log is no fault: the log nobody named drops its
// lines as syslog(3) does, and the console shows nothing of it.
TEST_F(LogE2e, WithoutASystemLogTheDefaultLogDropsItsLinesQuietly) {
  const std::optional<Command> door = WithoutSystemLog(SKARROW_BINARY, {"LOCAL"});
  if (!door) GTEST_SKIP() << "this machine has a system log, and hiding it needs root";
  // No log named: not by the command line, nor by SKARROW_LOG (empty).
  PtySession sysop(door->binary, door->args, dir_.path(), PtySession::Console::Utf8, {"SKARROW_LOG="});
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("\x1bOQ");  // F2: a line for the log
  ASSERT_TRUE(sysop.WaitForText("Time left:241")) << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  // The start-up lines, then the title's clear, and nothing else anywhere.
  const std::string& output = sysop.Output();
  const std::string startup = "\x1b[2J\x1b[HSkarrowpit v1.1\r\nUsing Local mode\r\n\x1b[37;40m\x1b[2J\x1b[H";
  EXPECT_EQ(output.substr(0, startup.size()), startup) << output;
  EXPECT_EQ(output.find("The log cannot be written"), std::string::npos) << output;
}

TEST_F(LogE2e, ASystemLogTheSysopNamedIsReportedOnceWhenItIsNotThere) {
  for (const char* named : {"/Esyslog", "/ESysLog"}) {
    SCOPED_TRACE(named);
    const std::optional<Command> door = WithoutSystemLog(SKARROW_BINARY, {"LOCAL", named});
    if (!door) GTEST_SKIP() << "this machine has a system log, and hiding it needs root";
    PtySession sysop(door->binary, door->args, dir_.path());
    ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
    sysop.Send("q");
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    const std::string& output = sysop.Output();
    const std::string report = "** The log cannot be written (syslog /dev/log: ";
    EXPECT_NE(output.find(report), std::string::npos) << output;
    EXPECT_EQ(output.find(report), output.rfind(report));
  }
}

// A command line the door cannot use shows the usage screen before any
// visit has begun: the log the sysop named is not opened.
TEST_F(LogE2e, TheUsageScreenOpensNoLog) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"XYZ", "/Eusage.log"},
                                               std::vector<std::string>{"CMDLINE", "/Eusage.log", "Jo"}}) {
    SCOPED_TRACE(args.front());
    PtySession sysop(SKARROW_BINARY, args, dir_.path());
    ASSERT_TRUE(sysop.WaitForText("Press a key, or just wait")) << sysop.ScreenText();
    sysop.Send("x");
    EXPECT_EQ(sysop.WaitExit(5000), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/usage.log"));
    EXPECT_EQ(sysop.Output().find("The log cannot be written"), std::string::npos) << sysop.Output();
  }
}

}  // namespace
}  // namespace skarrow

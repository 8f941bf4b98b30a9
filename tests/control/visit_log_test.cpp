/*
 * Runs whole visits against a fake platform and compares the lines left in the node's log with
 * exact expected text. A visit is Startup followed by RunTitleMenu inside one RunToExit, which
 * catches the exit wherever it happens. Files, keys, descriptors and failure switches have to be
 * set on the fake before the visit begins, because the run then goes through to its end on the
 * fake clock. Tests of a single visit use the fixture, while tables of cases build a new platform
 * and door for each row, so no log or key carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/startup.h"
#include "control/title_menu.h"
#include "core/door.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"

namespace skarrow {
namespace {

using Lines = std::vector<std::string>;

// Whole visits through start-up and the title menu, and the lines they leave
// in the node's log.
class EventLogVisit : public ::testing::Test {
 protected:
  // The parameters and title files are both present, so a plain visit logs no error between its
  // start and end lines. A test that wants those errors erases the files again.
  EventLogVisit() {
    AttachSysopKeys(door);
    start = fake.Seconds();
    fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    fake.AddFile("PEDETITL.TXT", "THE TITLE\n");
  }

  // Runs the visit to its end (always exit code 0).
  void Visit(const std::vector<std::string>& args) {
    // Startup sits inside the lambda with the menu because a visit can end before the title, for
    // example at the ANSI question.
    const auto exit = RunToExit([&] {
      Startup(door, args);
      RunTitleMenu(door);
    });
    // A failed ASSERT returns from this helper alone, so the test body still goes on to its own
    // comparisons.
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
  }

  // Keys of the sysop's keyboard at `second` seconds after the start.
  void KeysAt(int second, std::string_view keys) { fake.FeedKeysAt(start + second, keys); }

  // The door keeps working on this platform, so fake has to be declared before door: members are
  // built in this order and destroyed in reverse.
  FakePlatform fake;
  Door door{fake};
  int32_t start = 0;
};

TEST_F(EventLogVisit, ALocalVisitIsAStartAndAnEnd) {
  KeysAt(1, "q");
  Visit({"LOCAL", "/Elogs/skarrow.log", "/N2"});
  // The path follows /E directly and the node number follows /N, which is the node= at the front
  // of both lines.
  EXPECT_EQ(fake.logTargets, Lines{"logs/skarrow.log"});
  EXPECT_EQ(fake.log, (Lines{
                          "node=2 start mode=LOCAL transport=local com=0 baud=0 caller=\"Local user\" minutes=240",
                          "node=2 end reason=quit",
                      }));
  EXPECT_EQ(fake.logLevels, (std::vector<LogLevel>{LogLevel::Info, LogLevel::Info}));
}

TEST_F(EventLogVisit, WithoutTheOptionThePlatformChoosesTheLog) {
  KeysAt(1, "q");
  // A bare option, here in lower case, hands the platform an empty target. Both visits share one
  // fake, so the list holds one entry from each, in order.
  Visit({"local", "/e"});
  Visit({"LOCAL", "/Ea.log", "/Eb.log"});
  EXPECT_EQ(fake.logTargets, (Lines{"", "b.log"})) << "the last /E counts";
}

TEST_F(EventLogVisit, TheSysopsKeysAndTheForcedExit) {
  // The caller's name cannot forge a field: a double quote in it shows as '.
  fake.FeedFunctionKey(2);
  // F2 raises the caller's 30 minutes to 31 and F3 brings them back to 30. The log shows the value
  // after the change.
  fake.FeedFunctionKey(3);
  fake.FeedFunctionKey(5);
  fake.FeedKeys("Supper \"now\"\r");
  // The second message prompt is left with Escape, so nothing is sent and the key is logged as
  // action=none. The keys are queued in order, so each prompt needs its own closing key before the
  // next function key.
  fake.FeedFunctionKey(5);
  fake.FeedKeys("\x1b");
  fake.FeedFunctionKey(4);
  fake.FeedKeys("\x1b");
  fake.FeedFunctionKey(6);
  // The quotes around Ace turn into ' and the escape character into a blank. With the blank
  // already before it, that makes the two blanks in front of [2J in the start line.
  Visit({"CMDLINE", "/N3", "Jo \"Ace\" \x1b[2J", "1", "38400", "30"});
  EXPECT_EQ(fake.log, (Lines{
                          "node=3 start mode=CMDLINE transport=stdio com=1 baud=38400 "
                          "caller=\"Jo 'Ace'  [2J\" minutes=30",
                          "node=3 sysop key=F2 action=time minutes=31",
                          "node=3 sysop key=F3 action=time minutes=30",
                          "node=3 sysop key=F5 action=message text=\"Supper 'now'\"",
                          "node=3 sysop key=F5 action=none",
                          "node=3 sysop key=F4 action=chat",
                          "node=3 sysop key=F6 action=forced-exit",
                          "node=3 end reason=forced-exit",
                      }));
}

// A fresh node for each case of a table, with the files of every visit.
struct Node {
  FakePlatform fake;
  Door door{fake};
  // Relies on fake being declared above it, since initializers run in declaration order and before
  // the constructor's body.
  int32_t start = fake.Seconds();
  Node() {
    AttachSysopKeys(door);
    fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    fake.AddFile("PEDETITL.TXT", "THE TITLE\n");
  }
  // One key every `spacing` seconds, the first after `spacing` seconds.
  void KeysEvery(int spacing, std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The i + 1 keeps the first key off the starting second. With a spacing of 10, the keys "
      // q" arrive at start+10, start+20 and start+30.
      fake.FeedKeysAt(start + spacing * static_cast<int>(i + 1), std::string(1, keys[i]));
    }
  }
  // Unlike the fixture's helper, this one checks that the visit ended but not its exit code.
  void Visit(const std::vector<std::string>& args) {
    const auto exit = RunToExit([&] {
      Startup(door, args);
      RunTitleMenu(door);
    });
    ASSERT_TRUE(exit.has_value());
  }
};

TEST(EventLog, EachGamesEnd) {
  struct Case {
    const char* trace;
    std::string map;
    int spacing;       // seconds between the keys
    std::string keys;  // from the title on
    std::string line;
  };
  // A room 40 columns wide: the middle row is #, S, 37 blanks and #, matching the walls above and
  // below. The quit case sends its keys at 2, 4, 6 and 8 seconds, so the game must still be
  // running when Escape comes at second 4.
  const std::string wide = "@START DIR=E\n" + std::string(40, '#') + "\n#S" + std::string(37, ' ') + "#\n" +
                           std::string(40, '#') + "\n";
  // Games that were played out, escaped or lost, carry a place field, and the lost one gets place
  // 0. Quitting or declining the map leaves the field out. In the last row the unknown @FOO line
  // raises the question that "n" answers.
  const Case cases[] = {
      {"escaped", "@START DIR=E\n@DOOR CHAR=0 DEST=0\n#####\n#S 0#\n#####\n", 10, "  q",
       "node=1 game end=escaped score=20 rooms=1 place=1"},
      {"lost", "@START DIR=E\n#####\n#S  #\n#####\n", 10, "  q", "node=1 game end=lost score=0 rooms=1 place=0"},
      {"quit", wide, 2, " \x1byq", "node=1 game end=quit score=0 rooms=1"},
      {"map declined", "@START DIR=E\n@FOO\n#####\n#S  #\n#####\n", 10, " nq",
       "node=1 game end=map-declined score=0 rooms=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    Node node;
    node.fake.AddFile("MAP1.TXT", c.map);
    node.KeysEvery(c.spacing, c.keys);
    node.Visit({"CMDLINE", "Jo", "0", "0", "30"});
    const Lines& log = node.fake.log;
    // Start, game and end make at least three lines, and the check also keeps the size() - 2 index
    // in range. Lines before the last two are not compared.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2], c.line);
    EXPECT_EQ(log.back(), "node=1 end reason=quit");
  }
}

TEST(EventLog, ErrorsShownOnAScreenAreLoggedToo) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    std::string keys;
    Lines lines;                  // after the start line, when there is one
    // The default lets rows without a DOOR32.SYS leave this field out.
    const char* door32 = nullptr;  // DOOR32.SYS, when there is one
  };
  // The watchdog row is the one that carries on to an ordinary quit; the others end with
  // reason=error. Double quotes within a message appear as ' in the log.
  const Case cases[] = {
      {"no drop file", {"DOORSYS", "/N4", "/P/srv/bbs/node4"}, "",
       {"node=4 error source=drop-file message=\"Error reading Standard2 door file '/srv/bbs/node4\\DOOR.SYS'\" "
        "errno=2",
        "node=4 end reason=error"}},
      {"a watchdog in local mode", {"LOCAL", "/C"}, "q",
       {"node=1 error source=line message=\"FOSSIL carrier watchdog unavailable in Local mode\"",
        "node=1 end reason=quit"}},
      {"no DOOR32.SYS", {"DOOR32", "/N6"}, "",
       {"node=6 error source=drop-file message=\"Error reading Door32 door file '.\\DOOR32.SYS'\" errno=2",
        "node=6 end reason=error"}},
      {"a DOOR32.SYS handle that is no socket", {"DOOR32", "/N6"}, "",
       {"node=6 error source=drop-file message=\"Door32 door file '.\\DOOR32.SYS': handle 3 is not a socket\"",
        "node=6 end reason=error"},
       "2\r\n3\r\n38400\r\nBBS\r\n1\r\nJo\r\nJo\r\n20\r\n30\r\n1\r\n"},
      {"a DOOR32.SYS handle that is not open", {"DOOR32", "/N6"}, "",
       {"node=6 error source=drop-file message=\"Door32 door file '.\\DOOR32.SYS': handle 9 is not an open "
        "descriptor\"",
        "node=6 end reason=error"},
       "2\r\n9\r\n38400\r\nBBS\r\n1\r\nJo\r\nJo\r\n20\r\n30\r\n1\r\n"},
      {"no map", {"LOCAL"}, " ",
       {"node=1 error source=map message=\"Error 2 reading map file 'MAP1.TXT'! Terminating Skarrowpit...\" "
        "file=\"MAP1.TXT\"",
        "node=1 end reason=error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    Node node;
    if (c.door32 != nullptr) node.fake.AddFile("DOOR32.SYS", c.door32);
    // Set for each row, but it matters to the DOOR32.SYS that names handle 3 on its second line.
    // Handle 9 is not entered here, so the fake reports it as not open.
    node.fake.descriptors[3] = DescriptorKind::NotSocket;
    node.KeysEvery(1, c.keys);
    node.Visit(c.args);
    Lines lines = node.fake.log;
    // An unreadable drop file can end the visit before a start line exists, so the first line is
    // dropped only if it really is one. The empty() test must come first, as front() needs an
    // element.
    if (!lines.empty() && lines.front().find(" start ") != std::string::npos) lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    ASSERT_GE(node.fake.logLevels.size(), 2u);
    // Levels run parallel to the lines. Each row ends in an error line and then the end line, so
    // the error's level is the last but one.
    EXPECT_EQ(node.fake.logLevels[node.fake.logLevels.size() - 2], LogLevel::Error);
  }
}

// The usage screen comes before any visit: the sysop's log is not even
// opened, whatever the command line names.
TEST(EventLog, TheUsageScreenOpensNoLog) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
  };
  // CMDLINE wants a name, COM port, baud rate and minutes after its options; the last row stops at
  // the name.
  const Case cases[] = {
      {"no arguments", {}},
      {"no such door mode", {"XYZ", "/Eusage.log"}},
      {"a command line short of its data", {"CMDLINE", "/Eusage.log", "/N2", "Jo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    Node node;
    node.KeysEvery(1, "x");
    node.Visit(c.args);
    EXPECT_NE(node.fake.local.find("Invocation:\n"), std::string::npos) << node.fake.local;
    // The list must have no entries at all. A log opened without /E would show up as one empty
    // target, which is a different result.
    EXPECT_EQ(node.fake.logTargets, Lines{});
    EXPECT_EQ(node.fake.log, Lines{});
  }
}

TEST(EventLog, TheStartLineNamesHowTheCallerIsReached) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*setup)(FakePlatform&);
    std::string transport;  // the start line's fields from transport= to com=
  };
  const auto none = [](FakePlatform&) {};
  // COM port 0 means local play and any other port here means a remote caller, on standard
  // input/output unless something else is named. With /H the kind of descriptor decides the word:
  // TCP and other sockets both give "socket", anything else "descriptor".
  const Case cases[] = {
      {"the sysop plays", {"CMDLINE", "Jo", "0", "0", "30"}, none, "transport=local"},
      {"a BBS's pty on standard input/output", {"CMDLINE", "Jo", "1", "38400", "30"}, none, "transport=stdio"},
      {"a TCP socket on standard input/output", {"CMDLINE", "Jo", "1", "38400", "30"},
       [](FakePlatform& f) { f.socketOnStandardIo = true; }, "transport=stdio-socket"},
      {"a socket the BBS left open", {"CMDLINE", "/H5", "Jo", "1", "38400", "30"},
       [](FakePlatform& f) { f.descriptors[5] = DescriptorKind::TcpSocket; }, "transport=socket fd=5"},
      {"a Unix socket the BBS left open", {"CMDLINE", "/H5", "Jo", "1", "38400", "30"},
       [](FakePlatform& f) { f.descriptors[5] = DescriptorKind::OtherSocket; }, "transport=socket fd=5"},
      {"a pty the BBS left open", {"CMDLINE", "/H4", "Jo", "1", "38400", "30"},
       [](FakePlatform& f) { f.descriptors[4] = DescriptorKind::NotSocket; }, "transport=descriptor fd=4"},
      {"the socket DOOR32.SYS names", {"DOOR32"},
       [](FakePlatform& f) {
         f.AddFile("DOOR32.SYS", "2\r\n6\r\n38400\r\nBBS\r\n1\r\nJo\r\nJo\r\n20\r\n30\r\n1\r\n");
         // DOOR32.SYS names handle 6 on its second line, and this mode refuses a handle that is no
         // socket, so the fake has to know it as one.
         f.descriptors[6] = DescriptorKind::TcpSocket;
       },
       "transport=socket fd=6"},
      {"a serial device", {"CMDLINE", "/T/dev/ttyUSB0", "Jo", "1", "38400", "30"}, none,
       "transport=serial device=\"/dev/ttyUSB0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    Node node;
    c.setup(node.fake);
    node.KeysEvery(1, "q");
    node.Visit(c.args);
    ASSERT_FALSE(node.fake.log.empty());
    const std::string& start = node.fake.log.front();
    // The leading blank makes the search match a whole field name, and from + 1 skips it again.
    // For " transport=socket fd=5 com=1", to lies 22 past from, and the 21 characters between them
    // are compared.
    const std::size_t from = start.find(" transport=");
    const std::size_t to = start.find(" com=");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << start;
    EXPECT_EQ(start.substr(from + 1, to - from - 1), c.transport) << start;
  }
}

TEST_F(EventLogVisit, ErrorsInTheFilesOfAGame) {
  fake.files.erase("PEDEPARM.TXT");
  fake.files.erase("PEDETITL.TXT");
  // The two faults are on the second and third lines of the map, which the log reports as line=2
  // and line=3, counting from 1.
  fake.AddFile("MAP1.TXT", "@START DIR=E\n@DOOR CHAR=0 DEST=0 SIGN7=x\n@TRIG CHAR=k CHKFLAGS1=LEVER\n#####\n#S 0#\n#####\n");
  // This number comes back as "error 13" in the message about creating the score file.
  fake.refuseCreate = 13;
  KeysAt(10, " ");  // play
  KeysAt(20, "y");  // go on with the damaged map
  KeysAt(30, "k");  // past the message that the score file cannot be made
  KeysAt(50, "k");  // past the table's message, after its six tries
  KeysAt(60, " ");  // past "Press a key to continue.."
  KeysAt(70, "q");
  Visit({"CMDLINE", "Jo", "0", "0", "30"});
  // The title error appears twice because the title is shown again after the game. The escape
  // still scores 20, but with no score file its place is 0, where the same room gives place=1 in
  // EachGamesEnd.
  EXPECT_EQ(fake.log, (Lines{
                          "node=1 start mode=CMDLINE transport=local com=0 baud=0 caller=\"Jo\" minutes=30",
                          "node=1 error source=parameters message=\"Error 2 reading parameters file "
                          "'.\\PEDEPARM.TXT'!\"",
                          "node=1 error source=text-screen message=\"Error SF2 reading 'PEDETITL.TXT'!\"",
                          "node=1 error source=map message=\"-*- Unrecognized DOOR option 'SIGN7=x'\" "
                          "file=\"MAP1.TXT\" line=2",
                          "node=1 error source=map message=\"**Uknown flag 'LEVER'\" file=\"MAP1.TXT\" line=3",
                          "node=1 error source=score-file message=\"Error: score file cannot be created (error 13). "
                          "Press a key.\"",
                          "node=1 game end=escaped score=20 rooms=1 place=0",
                          "node=1 error source=score-file message=\"HS Error: scores file has been network-locked too "
                          "long. Press a key.\" errno=2",
                          "node=1 error source=text-screen message=\"Error SF2 reading 'PEDETITL.TXT'!\"",
                          "node=1 end reason=quit",
                      }));
}

TEST_F(EventLogVisit, HowAVisitEnds) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    void (*setup)(FakePlatform&);
    std::string last;
  };
  const Case cases[] = {
      {"the carrier drops", {"CMDLINE", "Jo", "1", "2400", "30"}, [](FakePlatform& f) { f.carrier = false; },
       "node=1 end reason=carrier-lost"},
      {"the BBS sends a signal", {"CMDLINE", "Jo", "1", "2400", "30"},
       [](FakePlatform& f) {
         // Both settings are needed: the flag ends the visit and the name is what the end line
         // prints after signal=.
         f.hangup = true;
         f.hangupSignal = "SIGTERM";
       },
       "node=1 end reason=signal signal=SIGTERM"},
      {"the time runs out", {"CMDLINE", "Jo", "1", "2400", "0"}, [](FakePlatform& f) { f.FeedKeysAt(f.Seconds() + 70, "x"); },
       "node=1 end reason=time-limit"},
      {"nobody types", {"CMDLINE", "Jo", "1", "2400", "30"}, [](FakePlatform&) {}, "node=1 end reason=inactivity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Each row has its own platform rather than the fixture's, so a dropped carrier or a pending
    // signal cannot reach the next row.
    FakePlatform f;
    f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    f.AddFile("PEDETITL.TXT", "THE TITLE\n");
    c.setup(f);
    Door d{f};
    ASSERT_TRUE(RunToExit([&] {
      Startup(d, c.args);
      RunTitleMenu(d);
    }));
    ASSERT_FALSE(f.log.empty());
    EXPECT_EQ(f.log.back(), c.last);
  }
}

TEST_F(EventLogVisit, TheCallerLeavesAtTheAnsiQuestion) {
  fake.AddFile("DOOR.SYS", "COM1:\n2400\n8\n1\nN\nY\nY\nY\nx\nJo Bloggs\nx\nx\nx\nx\nx\nx\nx\nx\n30\nNG\n");
  fake.FeedRemote("y");
  Visit({"DOORSYS"});
  EXPECT_EQ(fake.log, (Lines{
                          "node=1 start mode=DOORSYS transport=stdio com=1 baud=2400 caller=\"Jo Bloggs\" minutes=30",
                          "node=1 end reason=declined-ansi",
                      }));
}

TEST_F(EventLogVisit, AGenericCallersTypedName) {
  fake.AddFile("GENDOR0.TXT", "x\nx\nCOM1\n30\n");
  fake.FeedRemote("Ann\r");
  fake.FeedRemoteAfterMs(4000, "q");
  Visit({"GENERIC", "/T/dev/ttyS1"});
  // The start line is written before the caller has typed a name, so its caller is empty, and a
  // separate name line supplies it afterwards.
  EXPECT_EQ(fake.log, (Lines{
                          "node=1 start mode=GENERIC transport=serial device=\"/dev/ttyS1\" com=1 baud=0 caller=\"\" "
                          "minutes=30",
                          "node=1 name caller=\"Ann\"",
                          "node=1 end reason=quit",
                      }));
}

TEST_F(EventLogVisit, TheFossilAndTheWatchdogFailing) {
  // An answer of 0 counts as a failed initialization. The watchdog asked for with /C depends on
  // the FOSSIL, so a second error follows, yet the visit goes on to a normal quit.
  fake.initAnswer = 0;
  fake.FeedRemoteAfterMs(8000, "q");
  Visit({"CMDLINE", "/C", "/H7", "Jo", "1", "2400", "30"});
  EXPECT_EQ(fake.log, (Lines{
                          "node=1 start mode=CMDLINE transport=descriptor fd=7 com=1 baud=2400 caller=\"Jo\" minutes=30",
                          "node=1 error source=line message=\"FOSSIL initialization failed, returncode 0h\"",
                          "node=1 error source=line message=\"Carrier watchdog unavailable without a FOSSIL\"",
                          "node=1 end reason=quit",
                      }));
}

// A log that cannot be written never holds the game: it is reported once on
// the sysop's screen and then left alone.
TEST_F(EventLogVisit, ALogThatCannotBeWrittenIsReportedOnceAndSkipped) {
  fake.logBroken = true;
  fake.FeedFunctionKey(2);
  fake.FeedFunctionKey(2);
  KeysAt(2, "q");
  Visit({"LOCAL"});
  // The failed start line is the single attempt. Both F2 presses and the end of the visit would
  // otherwise have written lines too.
  EXPECT_EQ(fake.logWrites, 1);
  const std::string report = "** The log cannot be written (fake.log: No space left on device). Nothing more is logged. **\n";
  ASSERT_NE(fake.local.find(report), std::string::npos) << fake.local;
  // The first and last occurrence being the same position proves that the report appears once.
  EXPECT_EQ(fake.local.find(report), fake.local.rfind(report));
  // Local play starts with 240 minutes and each F2 adds one.
  EXPECT_EQ(door.caller.minutesLeft, 242) << "the game went on";
}

}  // namespace
}  // namespace skarrow

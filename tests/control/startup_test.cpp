/*
 * Runs Startup against a fake platform with a list of arguments and checks what it shows, sends,
 * waits for and stores in the Door. Since Startup may end the program, the calls go through
 * RunToExit, whose result holds a value when that happened and is empty when start-up returned
 * normally. The fake keeps local screen text, remote bytes and INT 14h calls apart, so a test can
 * tell which side saw a text and in what order the line was chosen, opened and used. Table tests
 * build a fresh platform and Door per case, because start-up changes both. Drop files, keys and
 * carrier state have to be set up before the call, as start-up reads them while it runs.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "control/node_report.h"
#include "core/door.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

// These are the bytes the local screen gets. A remote caller gets an added cursor-home sequence
// and CR LF, so the remote expectations spell their banner out instead of using this one.
const std::string kBanner = "\x1b[2JSkarrowpit v1.1\n";

// Compared byte for byte, so wording, spacing and spelling must match what start-up prints. The
// tests also use DOOR32, /D, /H and /T, which this screen does not list.
const std::string kUsageBody =
    "Invocation:\n"
    "C> skarrow <DoorMode> [Option1 Option2 Option3....] [\"Name\" COM baud time]\n"
    "Where <DoorMode> is one of these:\n"
    "    LOCAL           Local mode\n"
    "    STANDARD        \"Standard\" door mode (DORINFOx.DEF)\n"
    "    DOORSYS         The other \"standard\" (DOOR.SYS)\n"
    "    OPUS            Opus 1.10+ BBS mode (LASTUSxx.DAT)\n"
    "    WWIV            World War IV BBS mode (CHAIN.TXT)\n"
    "    PCBOARD         PCBoard 14.0 mode (PCBOARD.SYS)\n"
    "    GENERIC         Generic door mode (GENDORx.TXT)\n"
    "    CMDLINE         Command-Line door mode (no drop file)\n\n"
    "and [Options] is any number of these, seperated by spaces\n"
    "    /B              use BIOS routines for serial I/O (opposite of /F)\n"
    "    /C              activate FOSSIL carrier \"watchdog\"\n"
    "    /F              use external FOSSIL routines for serial I/O (default)\n"
    "    /N<node#>       user's node number (for multinode systems)\n"
    "    /P<pathname>    DOS path where door info files are found\n"
    "    /L              using Locked baud (activates CTS/DTS handshaking)\n"
    "See documentation file SKARROW.DOC for full explanation\n";

// Both ends are included: Countdown(30, 26) gives five lines, 30, 29, 28, 27 and 26. Each ends in
// a carriage return without a line feed, so on a screen the next one overwrites it. With from
// below to, the result is empty.
std::string Countdown(int from, int to) {
  std::string text;
  for (int n = from; n >= to; --n) {
    char line[64];
    // The width in %2d keeps one-digit numbers as long as two-digit ones, so an overwritten line
    // leaves no stray character. A line is 47 characters long, which fits the buffer with its
    // terminator.
    std::snprintf(line, sizeof line, "Press a key, or just wait %2d seconds, to exit.\r", n);
    text += line;
  }
  return text;
}

// Puts the parameters file into the door's folder, where start-up reads it
// before anything else.
void AddParametersFile(FakePlatform& f) { f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n"); }

// GoogleTest builds a new fixture for each TEST_F, so no platform or Door state passes from one
// test to the next. Tests that need several runs make their own pair instead of using these
// members.
class StartupTest : public ::testing::Test {
 protected:
  // Two flags are defined here, against one in AddParametersFile; the local mode test relies on
  // the count of 2 to show that the file was read.
  StartupTest() { fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n@DEFFLAG KEY\n"); }

  // Runs start-up; true when it ended the program (always with exit code 0).
  bool Start(const std::vector<std::string>& args) {
    const auto exit = RunToExit([&] { Startup(door, args); });
    if (exit) {
      EXPECT_EQ(exit->code, 0);
    }
    return exit.has_value();
  }

  // Must stay declared before door: members are built in declaration order and door is constructed
  // from this object, which also has to outlive it.
  FakePlatform fake;
  Door door{fake};
};

// The count runs from 30 down to 0 with both shown, which makes 31 lines of one second each and so
// 31 seconds, not 30.
TEST_F(StartupTest, NoArgumentsShowTheUsageScreenAndItsFullCountdown) {
  const int32_t start = fake.Seconds();
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + Countdown(30, 0) + "\n\n");
  EXPECT_EQ(fake.Seconds() - start, 31);
  EXPECT_TRUE(fake.int14Calls.empty());
  // The countdown waits in IdleWait between its checks, never in a sleep.
  EXPECT_TRUE(fake.sleeps.empty());
  // At least one wait per displayed second, with an upper bound that would catch a loop polling
  // many times a second.
  EXPECT_GE(fake.idleWaits, 31);
  EXPECT_LT(fake.idleWaits, 40);
}

// The key arrives five seconds in, after the lines for 30 to 26 have been shown, so the line for
// 25 must not appear.
TEST_F(StartupTest, AKeyEndsTheUsageScreenAtOnceAndIsThrownAway) {
  const int32_t start = fake.Seconds();
  fake.nowMs += 400;  // start-up does not begin on a second boundary
  fake.FeedKeysAt(start + 5, "k");
  // Two more codes fall due at the same moment as the k. They must stay queued, so a wait that
  // emptied the whole keyboard buffer would fail the size check below.
  fake.keys.push_back({static_cast<int64_t>(start + 5) * 1000, 0});
  fake.keys.push_back({static_cast<int64_t>(start + 5) * 1000, 72});
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + Countdown(30, 26) + "\n\n");
  // The wait ends at the very millisecond the key arrives, with no further pause before the exit.
  EXPECT_EQ(fake.nowMs, static_cast<int64_t>(start + 5) * 1000);
  ASSERT_EQ(fake.keys.size(), 2u);  // only the key that ended it was taken
  EXPECT_EQ(fake.keys.front().code, 0);
}

// The hangup is already there when start-up begins: the usage text is still written in full, but
// not a single countdown line follows it.
TEST_F(StartupTest, AHangupEndsTheUsageScreen) {
  fake.hangup = true;
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + "\n\n");
}

// The message takes the place of the empty line that follows the banner when no arguments are
// given. The mode stays kNoMode and the return line is not shown, although a later option was
// valid.
TEST_F(StartupTest, AnUnknownModeNamesItOnTheUsageScreen) {
  EXPECT_TRUE(Start({"XYZ", "/N3"}));
  // rfind with position 0 can match at the very start only, so this is a prefix test; the
  // countdown that follows is left out of the comparison.
  EXPECT_EQ(fake.local.rfind(kBanner + "Invalid door mode \"XYZ\".\n" + kUsageBody, 0), 0u) << fake.local;
  EXPECT_EQ(door.caller.doorMode, kNoMode);
  EXPECT_EQ(fake.local.find("Returning"), std::string::npos);
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(StartupTest, LocalModeSetsTheLocalCallerAndTouchesNoSerialPort) {
  // Leftover values that differ from the expected ones, so the checks below prove that start-up
  // sets these fields itself and does not merely find them at their defaults.
  door.planes.inverseTopRow = true;
  door.sysopBarPage = 2;
  door.caller.minutesLeft = 3;
  door.time.doorMinutes = 9;
  // Moves the clock on after the Door was built, so the three time fields match only if start-up
  // reads the clock itself.
  fake.nowMs += 1500;
  EXPECT_FALSE(Start({"LOCAL"}));
  EXPECT_EQ(fake.local, kBanner + "Using Local mode\n");
  EXPECT_TRUE(fake.int14Calls.empty());
  EXPECT_EQ(door.caller.doorMode, kLocal);
  EXPECT_EQ(door.caller.name, "Local user");
  EXPECT_TRUE(door.caller.lineFeeds);
  EXPECT_EQ(door.caller.comPort, 0);
  EXPECT_EQ(door.caller.baud, 0);
  EXPECT_EQ(door.caller.minutesLeft, 240);
  EXPECT_EQ(door.caller.dropPath, ".\\");
  EXPECT_EQ(door.time.currentTime, fake.Seconds());
  EXPECT_EQ(door.time.lastInputTime, fake.Seconds());
  EXPECT_EQ(door.time.minuteClock, fake.Seconds());
  EXPECT_EQ(door.time.doorMinutes, 0);
  EXPECT_FALSE(door.planes.inverseTopRow);
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_TRUE(door.link.useFossil);
  EXPECT_FALSE(door.link.watchdog);
  EXPECT_TRUE(fake.sleeps.empty());
  // The parameters file was read last.
  EXPECT_EQ(door.flagNames.count, 2u);
}

TEST_F(StartupTest, ModeWordsInAnyCase) {
  for (const char* word : {"local", "Local", "LOCAL", "lOcAl"}) {
    SCOPED_TRACE(word);
    // No parameters file is added to this platform, and start-up must still return normally.
    FakePlatform f;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, {word}); }).has_value());
    EXPECT_EQ(d.caller.doorMode, kLocal);
  }
}

// Options are applied from left to right, so the later of /B and /F, or of two /N, wins. Unknown
// words are skipped without a message, and "/" followed by a separate "B" does not add up to /B.
TEST_F(StartupTest, OptionsActInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    bool useFossil;
    bool lockedBaud;
    // Reading stops at the first character that is not a digit, and no digits give 0. The result
    // wraps to a signed 16-bit number: 70000 - 65536 = 4464 and 40000 - 65536 = -25536.
    int node;
    // A backslash is added unless the path already ends in one, so a file name can be appended
    // directly. That holds for an empty /P, which gives a lone backslash, and for a path written
    // with forward slashes.
    std::string dropPath;
  };
  const Case cases[] = {
      {{"LOCAL"}, true, false, 0, ".\\"},
      {{"LOCAL", "/B"}, false, false, 0, ".\\"},
      {{"LOCAL", "/b", "/F"}, true, false, 0, ".\\"},
      {{"LOCAL", "/F", "/B"}, false, false, 0, ".\\"},
      {{"LOCAL", "/L"}, true, true, 0, ".\\"},
      {{"LOCAL", "/N3"}, true, false, 3, ".\\"},
      {{"LOCAL", "/n12abc"}, true, false, 12, ".\\"},
      {{"LOCAL", "/N"}, true, false, 0, ".\\"},
      {{"LOCAL", "/Nx5"}, true, false, 0, ".\\"},
      {{"LOCAL", "/N70000"}, true, false, 4464, ".\\"},
      {{"LOCAL", "/N40000"}, true, false, -25536, ".\\"},
      {{"LOCAL", "/N-2"}, true, false, -2, ".\\"},
      {{"LOCAL", "/N+4"}, true, false, 4, ".\\"},
      {{"LOCAL", "/N-"}, true, false, 0, ".\\"},
      {{"LOCAL", "/N2", "/N7"}, true, false, 7, ".\\"},
      {{"LOCAL", "/PC:\\BBS"}, true, false, 0, "C:\\BBS\\"},
      {{"LOCAL", "/pC:\\BBS\\"}, true, false, 0, "C:\\BBS\\"},
      {{"LOCAL", "/P"}, true, false, 0, "\\"},
      {{"LOCAL", "/P/srv/bbs/node1"}, true, false, 0, "/srv/bbs/node1\\"},
      {{"LOCAL", "/X", "junk", "/", "B"}, true, false, 0, ".\\"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    FakePlatform f;
    Door d{f};
    d.link.lockedBaud = true;  // start-up resets it before the options
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    EXPECT_EQ(d.link.useFossil, c.useFossil);
    EXPECT_EQ(d.link.lockedBaud, c.lockedBaud);
    EXPECT_EQ(d.caller.node, c.node);
    EXPECT_EQ(d.caller.dropPath, c.dropPath);
    EXPECT_FALSE(d.caller.diagnostics);
    EXPECT_TRUE(f.int14Calls.empty());
  }
}

TEST_F(StartupTest, LineDescriptorsAreReadLikeTheNode) {
  // A sign is part of the number: /H-1 names no descriptor at all, never the
  // standard input that a dropped sign would leave.
  const std::pair<const char*, int> cases[] = {{"/H5", 5}, {"/H-1", -1}, {"/h12x", 12}};
  for (const auto& [option, descriptor] : cases) {
    SCOPED_TRACE(option);
    FakePlatform f;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, {"LOCAL", option}); }).has_value());
    // The option is stored even in local mode, where no line is opened, which lets the parsing be
    // checked without a caller.
    EXPECT_EQ(d.link.line.kind, LineKind::InheritedDescriptor);
    EXPECT_EQ(d.link.line.descriptor, descriptor);
  }
}

// The notice comes out while the options are still being read, whereas the mode line waits until
// they are done: /N2 stands after /d, yet its node number is in the mode line.
TEST_F(StartupTest, DiagnosticsAreAnnouncedAtOnce) {
  EXPECT_FALSE(Start({"LOCAL", "/d", "/N2"}));
  EXPECT_TRUE(door.caller.diagnostics);
  EXPECT_EQ(fake.local, kBanner + "** Diagnostic reports ON **\nUsing Local mode on node 2.\n");
}

// With both obstacles present, as in /C with /B, the message about the missing FOSSIL is the one
// shown, so that check comes before the one for local mode. The order of /C and /F makes no
// difference.
TEST_F(StartupTest, WatchdogInLocalModeIsUnavailableAndPausesThreeSeconds) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"LOCAL", "/C"}, "\a** FOSSIL carrier watchdog unavailable in Local mode **\n"},
      {{"LOCAL", "/c", "/F"}, "\a** FOSSIL carrier watchdog unavailable in Local mode **\n"},
      {{"LOCAL", "/C", "/B"}, "\a** Carrier watchdog unavailable without a FOSSIL **\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakePlatform f;
    AddParametersFile(f);
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    // The flag records that the option was given, not that a watchdog is running: it stays set
    // although no serial call was made.
    EXPECT_TRUE(d.link.watchdog);
    EXPECT_EQ(f.local, kBanner + "Using Local mode\n" + c.message);
    EXPECT_EQ(f.sleeps, std::vector<int>{3000});
    EXPECT_TRUE(f.int14Calls.empty());
  }
}

// Local, Standard, Generic and Opus add the node number to their line. The other modes leave it
// out even when /N3 is given.
TEST_F(StartupTest, ModeMessagesAndNodeText) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"LOCAL", "/N3"}, "Using Local mode on node 3.\n"},
      {{"STANDARD"}, "Using Standard mode\n"},
      {{"standard", "/N3"}, "Using Standard mode on node 3.\n"},
      {{"GENERIC"}, "Using Generic mode\n"},
      {{"Generic", "/N2"}, "Using Generic mode on node 2.\n"},
      {{"OPUS", "/N5"}, "Using Opus mode on node 5.\n"},
      {{"WWIV", "/N3"}, "Using World War IV BBS mode\n"},
      {{"DOORSYS", "/N3"}, "Using DoorSys mode\n"},
      {{"PCBOARD", "/N3"}, "Using PCBoard mode\n"},
      {{"CMDLINE", "/N3", "Jo Bloggs", "0", "0", "30"}, "Using Command-Line mode\n\n"},
      {{"door32", "/N3"}, "Using Door32 mode\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakePlatform f;
    AddParametersFile(f);
    Door d{f};
    // The result is ignored because modes that find no drop file go on to report that and end the
    // program. The comparison below cuts the screen text to the length of the expected start, so
    // that report does not matter here.
    RunToExit([&] { Startup(d, c.args); });
    EXPECT_EQ(f.local.substr(0, kBanner.size() + c.message.size()), kBanner + c.message);
    // Without a drop file the caller is local: no serial call is made.
    EXPECT_TRUE(f.int14Calls.empty());
  }
}

// The modes build file names from the node differently. Standard uses DORINFO1 for zero and
// negative nodes. Generic writes the number in decimal, sign included. Opus writes at least two
// hexadecimal digits of the 16-bit value, so 31 becomes 1f, 5 becomes 05 and -2 becomes fffe. The
// remaining names are fixed, and /P changes the folder alone.
TEST_F(StartupTest, EveryModeReadsItsOwnDropFile) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const std::string kStandardError = "\aError reading Standard door file ";
  const Case cases[] = {
      {{"STANDARD"}, "Using Standard mode\n" + kStandardError + "\".\\DORINFO1.DEF\"\n"},
      {{"STANDARD", "/N0"}, "Using Standard mode\n" + kStandardError + "\".\\DORINFO1.DEF\"\n"},
      {{"STANDARD", "/N3"}, "Using Standard mode on node 3.\n" + kStandardError + "\".\\DORINFO3.DEF\"\n"},
      {{"STANDARD", "/N40000"}, "Using Standard mode on node -25536.\n" + kStandardError + "\".\\DORINFO1.DEF\"\n"},
      {{"STANDARD", "/N-2"}, "Using Standard mode on node -2.\n" + kStandardError + "\".\\DORINFO1.DEF\"\n"},
      {{"GENERIC"}, "Using Generic mode\n\aError reading Generic door file \".\\GENDOR0.TXT\"\n"},
      {{"GENERIC", "/N2"}, "Using Generic mode on node 2.\n\aError reading Generic door file \".\\GENDOR2.TXT\"\n"},
      {{"GENERIC", "/N-2"}, "Using Generic mode on node -2.\n\aError reading Generic door file \".\\GENDOR-2.TXT\"\n"},
      {{"OPUS"}, "Using Opus mode\n\aError reading Opus door file \".\\LASTUS00.DAT\"\n"},
      {{"OPUS", "/N31"}, "Using Opus mode on node 31.\n\aError reading Opus door file \".\\LASTUS1f.DAT\"\n"},
      {{"OPUS", "/N-2"}, "Using Opus mode on node -2.\n\aError reading Opus door file \".\\LASTUSfffe.DAT\"\n"},
      {{"OPUS", "/D", "/N5"},
       "** Diagnostic reports ON **\nUsing Opus mode on node 5.\nReading drop file \".\\LASTUS05.DAT\" for node #5\n"
       "\aError reading Opus door file \".\\LASTUS05.DAT\"\n"},
      {{"WWIV", "/N3"}, "Using World War IV BBS mode\n\aError reading WWIV door file \".\\CHAIN.TXT\"\n"},
      {{"DOORSYS", "/N3"}, "Using DoorSys mode\n\aError reading Standard2 door file \".\\DOOR.SYS\"\n"},
      {{"PCBOARD", "/N3", "/Pnode3"}, "Using PCBoard mode\n\aError reading PCBoard door file \"node3\\PCBOARD.SYS\"\n"},
      {{"DOOR32", "/N3"}, "Using Door32 mode\n\aError reading Door32 door file \".\\DOOR32.SYS\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    FakePlatform f;
    Door d{f};
    const auto exit = RunToExit([&] { Startup(d, c.args); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
    // The return line reaches the local screen only: the caller is not known yet.
    EXPECT_EQ(f.local, kBanner + c.shown + "Returning you to the BBS...\n\n");
    // One pause of four seconds leaves the error readable before the program ends.
    EXPECT_EQ(f.sleeps, std::vector<int>{4000});
    EXPECT_TRUE(f.int14Calls.empty());
    EXPECT_TRUE(f.lineChoices.empty());
  }
}

// Records how many serial calls had been made when the caller's line was chosen.
class OrderedPlatform : public FakePlatform {
 public:
  // Takes the count first and then hands over to the base class, so the fake's own handling of the
  // choice still happens.
  void ChooseLine(const LineChoice& choice) override {
    callsBeforeChoice = int14Calls.size();
    FakePlatform::ChooseLine(choice);
  }
  // Starts at the same 0 a test expects, so that check means something only together with one that
  // a line was chosen at all.
  std::size_t callsBeforeChoice = 0;
};

// Turns text as the program writes it into the bytes a remote caller gets: "No\n" is three
// characters here and four bytes on the line. Tests use the length as well as the content, to
// count sends.
std::string AsSent(const std::string& text) {
  std::string sent;
  for (char c : text) sent += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return sent;
}

// Returns the number of calls when the function was never called. Callers therefore compare the
// result with int14Calls.size() before using it as an index.
std::size_t FirstCall(const FakePlatform& f, uint8_t function) {
  for (std::size_t i = 0; i < f.int14Calls.size(); ++i) {
    if (f.int14Calls[i].function == function) return i;
  }
  return f.int14Calls.size();
}

// Looks at the calls from the first up to, but not including, end. Each send carries one byte, so
// the count can be compared with the length of a sent text.
std::size_t SendsBefore(const FakePlatform& f, std::size_t end) {
  return static_cast<std::size_t>(std::count_if(f.int14Calls.begin(), f.int14Calls.begin() + static_cast<long>(end),
                                                [](const FakePlatform::Int14Call& c) { return c.function == kInt14Send; }));
}

std::string DoorSysFile(const std::string& graphics) {
  std::string text = "COM1:\r\n38400\r\n";
  for (int n = 3; n <= 9; ++n) text += "x\r\n";
  text += "Ann Lee\r\n";
  for (int n = 11; n <= 18; ++n) text += "x\r\n";
  return text + "45\r\n" + graphics + "\r\n";
}

// Ends without a line feed because the answer is shown on the same line, as the word "No" or "Yes"
// and not as the key that was pressed.
const std::string kAnsiQuestion =
    "\n\nYou do not have your account's ANSI graphics option turned on. This game\n"
    "requires that your terminal be able to support ANSI screen control codes.\n"
    "If it cannot, you should return to the BBS at this point.\n"
    "\nDo you wish to leave Skarrowpit and return to the BBS (Y/N)? ";

TEST(StartupWithACaller, TheAnsiQuestionComesOnTheChosenLineBeforeTheLinkIsOpened) {
  OrderedPlatform f;
  AddParametersFile(f);
  f.AddFile("DOOR.SYS", DoorSysFile("NG"));
  // The question is whether to leave, so "n" is the answer that lets start-up continue.
  f.FeedRemote("n");
  Door d{f};
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"DOORSYS", "/H5"}); }).has_value());
  EXPECT_EQ(f.local, kBanner + "Using DoorSys mode\n" + kAnsiQuestion + "No\n");
  // The second banner goes to the caller alone; the local screen has had its own since the
  // beginning.
  EXPECT_EQ(f.remote, AsSent(kAnsiQuestion + "No\n") + "\x1b[2J\x1b[HSkarrowpit v1.1\r\n");
  ASSERT_EQ(f.lineChoices.size(), 1u);
  EXPECT_EQ(f.lineChoices[0].kind, LineKind::InheritedDescriptor);
  EXPECT_EQ(f.lineChoices[0].descriptor, 5);
  EXPECT_EQ(f.callsBeforeChoice, 0u);
  // The link is opened after the answer and before the remote banner.
  const std::size_t init = FirstCall(f, kInt14Init);
  ASSERT_LT(init, f.int14Calls.size());
  // The sends before the link is opened number exactly the bytes of the question and its answer,
  // so no part of the banner went out early.
  EXPECT_EQ(SendsBefore(f, init), AsSent(kAnsiQuestion + "No\n").size());
  EXPECT_EQ(d.caller.name, "Ann Lee");
  EXPECT_EQ(d.caller.comPort, 1);
  EXPECT_EQ(d.caller.baud, 38400);
  EXPECT_EQ(d.caller.minutesLeft, 45);
}

// A caller on standard input/output takes the console away, as the real
// platform does: local text is dropped and the keys are the caller's.
class StdioLinePlatform : public OrderedPlatform {
 public:
  // The snapshots are taken before the console is removed, so they show the screen and the queued
  // keys as they were at the moment of choice.
  void ChooseLine(const LineChoice& choice) override {
    OrderedPlatform::ChooseLine(choice);
    localAtChoice = local;
    keysAtChoice = keys.size();
    if (choice.kind == LineKind::StandardIo) consolePresent = false;
  }
  std::string localAtChoice;
  std::size_t keysAtChoice = 0;
};

TEST(StartupWithACaller, TheOpusKeyWaitComesAfterTheLineIsChosen) {
  std::string lastus(1083, '\0');
  lastus.replace(0, 3, "Ann");
  // The number is stored low byte first: 2400 is 0x0960, so 0x60 goes to offset 1024 and 0x09 to
  // 1025.
  lastus[1024] = static_cast<char>(2400 & 0xFF);
  lastus[1025] = static_cast<char>(2400 >> 8);
  lastus[1030] = 45;
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    bool keyTaken;
  };
  const Case cases[] = {
      {"caller on standard input/output", {"OPUS", "/D"}, false},
      {"caller on a serial device", {"OPUS", "/D", "/T/dev/ttyS0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    StdioLinePlatform f;
    AddParametersFile(f);
    f.AddFile("LASTUS00.DAT", lastus);
    f.FeedKeys("k");
    Door d{f};
    const int32_t start = f.Seconds();
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    ASSERT_EQ(f.lineChoices.size(), 1u);
    // Nothing was waited for before the choice: the key was still there.
    EXPECT_EQ(f.keysAtChoice, 1u);
    EXPECT_EQ(f.localAtChoice.find("Press a key to continue.."), std::string::npos);
    // The report on the caller is already on the screen when the line is chosen; the key prompt
    // that belongs to it comes later.
    EXPECT_NE(f.localAtChoice.find("User's name is \"Ann\"\n"), std::string::npos);
    // Once the console belongs to the caller, the key is left in the queue. With a serial device
    // the console stays, and the key ends the wait at once.
    EXPECT_EQ(f.keys.empty(), c.keyTaken);
    // Without a keyboard the wait gives up after its minute.
    EXPECT_EQ(f.Seconds() - start, c.keyTaken ? 0 : 60);
  }
}

// The line has been chosen by then, since the question itself travels over it, but the FOSSIL is
// never initialized. The farewell reaches both sides because the caller is known at this point.
TEST(StartupWithACaller, YesAtTheAnsiQuestionLeavesBeforeTheLinkIsOpened) {
  FakePlatform f;
  f.AddFile("DOOR.SYS", DoorSysFile(""));
  f.FeedRemote("Y");
  Door d{f};
  EXPECT_TRUE(RunToExit([&] { Startup(d, {"DOORSYS"}); }).has_value());
  const std::string shown = kAnsiQuestion + "Yes\nReturning you to the BBS...\n\n";
  EXPECT_EQ(f.local, kBanner + "Using DoorSys mode\n" + shown);
  EXPECT_EQ(f.remote, AsSent(shown));
  EXPECT_EQ(FirstCall(f, kInt14Init), f.int14Calls.size());
  EXPECT_EQ(f.lineChoices.size(), 1u);
}

TEST(StartupWithACaller, ANodeNumberedDropFileAndNoQuestionWithAnsi) {
  FakePlatform f;
  AddParametersFile(f);
  // The name comes from two lines, JOHN and SMITH, joined with a space. The file is found by its
  // number, which /N3 supplies.
  f.AddFile("DORINFO3.DEF", "B\r\nS\r\nN\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\nX\r\n1\r\n5\r\n30\r\n");
  Door d{f};
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"STANDARD", "/N3", "/T/dev/ttyS0"}); }).has_value());
  EXPECT_EQ(f.local, kBanner + "Using Standard mode on node 3.\n");
  EXPECT_EQ(d.caller.name, "JOHN SMITH");
  ASSERT_EQ(f.lineChoices.size(), 1u);
  EXPECT_EQ(f.lineChoices[0].kind, LineKind::SerialDevice);
  EXPECT_EQ(f.lineChoices[0].device, "/dev/ttyS0");
  EXPECT_EQ(f.remote, "\x1b[2J\x1b[HSkarrowpit v1.1\r\n");
}

TEST(StartupWithACaller, Door32TakesTheCallersSocketFromTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    LineKind kind;
    int descriptor;
  };
  const Case cases[] = {
      {"the socket the file names", {"DOOR32"}, LineKind::InheritedDescriptor, 6},
      {"/H on the command line wins", {"DOOR32", "/H8"}, LineKind::InheritedDescriptor, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform f;
    AddParametersFile(f);
    f.AddFile("DOOR32.SYS", "2\r\n6\r\n115200\r\nThe Pit\r\n12\r\nAnn Lee\r\nAnnie\r\n20\r\n33\r\n1\r\n4\r\n");
    f.descriptors[6] = DescriptorKind::TcpSocket;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    EXPECT_EQ(f.local, kBanner + "Using Door32 mode\n");
    ASSERT_EQ(f.lineChoices.size(), 1u);
    EXPECT_EQ(f.lineChoices[0].kind, c.kind);
    EXPECT_EQ(f.lineChoices[0].descriptor, c.descriptor);
    EXPECT_EQ(f.remote, "\x1b[2J\x1b[HSkarrowpit v1.1\r\n");
    EXPECT_EQ(d.caller.name, "Annie");
    // The file names no COM port. A socket caller still gets port 1, because port 0 is what a
    // local caller has.
    EXPECT_EQ(d.caller.comPort, 1);
    EXPECT_EQ(d.caller.minutesLeft, 33);
    EXPECT_EQ(d.caller.node, 4);
  }
}

TEST(StartupWithACaller, CommandLineCallerGetsLineFeeds) {
  FakePlatform f;
  AddParametersFile(f);
  Door d{f};
  // The caller's name, port, baud and minutes follow the options in that order, with no drop file
  // involved.
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"CMDLINE", "/N3", "Jo", "1", "2400", "30"}); }).has_value());
  EXPECT_EQ(f.local, kBanner + "Using Command-Line mode\n\nName:Jo  COM:1  Baud:2400  Time:30\n");
  EXPECT_EQ(f.remote, "\x1b[2J\x1b[HSkarrowpit v1.1\r\n");
  EXPECT_EQ(f.lineChoices.size(), 1u);
  EXPECT_EQ(d.caller.name, "Jo");
  EXPECT_EQ(d.caller.minutesLeft, 30);
}

TEST(StartupWithACaller, GenericAsksTheNameUntilOneIsGiven) {
  FakePlatform f;
  AddParametersFile(f);
  f.AddFile("GENDOR0.TXT", "J\r\nS\r\nCOM0\r\n25\r\n");
  // Escape and an empty Enter each bring the question up again, so the prompt appears three times
  // before "Jo" is accepted. The names in the file's first two lines are not used for the caller.
  f.FeedKeys("\x1b\rJo\r");
  Door d{f};
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"GENERIC"}); }).has_value());
  EXPECT_EQ(d.caller.name, "Jo");
  EXPECT_EQ(d.caller.comPort, 0);
  EXPECT_EQ(d.caller.minutesLeft, 25);
  // The prompt text is 24 characters long, so input starts in column 25 and the second letter
  // lands in column 26.
  const std::string prompt = "\x1b[2JPlease enter your name: \x1b[1;25f";
  EXPECT_EQ(f.local, kBanner + "Using Generic mode\n" + prompt + prompt + prompt + "\x1b[1;25fJ\x1b[1;26fo");
  EXPECT_EQ(f.sleeps, std::vector<int>{2000});
  EXPECT_TRUE(f.int14Calls.empty());
}

TEST(StartupWithACaller, GenericAsksARemoteCallerTheNameAtTheTopLeft) {
  FakePlatform f;
  AddParametersFile(f);
  f.AddFile("GENDOR0.TXT", "J\r\nS\r\nCOM1\r\n25\r\n");
  // The first Enter gives an empty name, so the caller sees the prompt twice.
  f.FeedRemote("\rJo\r");
  Door d{f};
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"GENERIC"}); }).has_value());
  EXPECT_EQ(d.caller.name, "Jo");
  // Each clear the caller gets homes the cursor too; the console homes on a
  // clear by itself and gets the program's bytes.
  const std::string prompt = "\x1b[2JPlease enter your name: \x1b[1;25f";
  EXPECT_EQ(f.local, kBanner + "Using Generic mode\n" + prompt + prompt + "\x1b[1;25fJ\x1b[1;26fo");
  const std::string sent = "\x1b[2J\x1b[HPlease enter your name: \x1b[1;25f";
  EXPECT_EQ(f.remote, "\x1b[2J\x1b[HSkarrowpit v1.1\r\n" + sent + sent + "\x1b[1;25fJ\x1b[1;26fo");
}

TEST(StartupWithACaller, GenericWithoutACarrierGoesOnLocallyOnTheSysopsSpace) {
  FakePlatform f;
  AddParametersFile(f);
  f.AddFile("GENDOR0.TXT", "J\r\nS\r\nCOM1\r\n25\r\n");
  f.carrier = false;
  // The space arrives after the lines for 10 and 9 seconds and is used up by the countdown; the
  // keys behind it stay queued and answer the name question.
  f.FeedKeysAt(f.Seconds() + 2, " Al\r");
  Door d{f};
  EXPECT_FALSE(RunToExit([&] { Startup(d, {"GENERIC"}); }).has_value());
  EXPECT_EQ(d.caller.comPort, 0);
  EXPECT_EQ(d.caller.name, "Al");
  const std::string shown = kBanner + "Using Generic mode\n" +
                            "\nCarrier not detected. Press <SPACE> to proceed with Skarrowpit locally,\n" +
                            "or wait 10 seconds to exit.\ror wait  9 seconds to exit.\r" +
                            "\x1b[2JPlease enter your name: ";
  EXPECT_EQ(f.local.rfind(shown, 0), 0u) << f.local;
  // Only the carrier was asked about: nothing was sent, the link never opened.
  for (const FakePlatform::Int14Call& call : f.int14Calls) EXPECT_EQ(call.function, kInt14Status);
  EXPECT_TRUE(f.remote.empty());
  // The line goes back to the BBS, so its missing carrier cuts no pause of the local game.
  EXPECT_TRUE(f.lineDropped);
}

// When the countdown runs out, start-up does not end there: it goes on to the name question, and
// the missing carrier ends the program at that point. The caller still counts as being on COM1, as
// the message shows.
TEST(StartupWithACaller, GenericWithoutACarrierEndsAtTheNameQuestion) {
  FakePlatform f;
  AddParametersFile(f);
  f.AddFile("GENDOR0.TXT", "J\r\nS\r\nCOM1\r\n25\r\n");
  f.carrier = false;
  Door d{f};
  const int32_t start = f.Seconds();
  EXPECT_TRUE(RunToExit([&] { Startup(d, {"GENERIC"}); }).has_value());
  const std::string end = "or wait  0 seconds to exit.\r\x1b[2JPlease enter your name: \x1b[1;25f\x1b[2J"
                          "** Carrier lost on COM1 **\nReturning you to the BBS...\n\n";
  // Without this check a shorter screen text would make the unsigned subtraction below wrap round,
  // and substr would throw.
  ASSERT_GE(f.local.size(), end.size());
  EXPECT_EQ(f.local.substr(f.local.size() - end.size()), end);
  EXPECT_EQ(f.Seconds() - start, 12);  // the countdown and the name question's pause
}

TEST(StartupWithACaller, LockedBaudSetsTheFlowControlMaskWithNoBitOnceTheFossilAnswers) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    bool fossilAnswers;
    bool flowControl;
  };
  const Case cases[] = {
      {"/L with the FOSSIL", {"DOORSYS", "/L"}, true, true},
      {"without /L", {"DOORSYS"}, true, false},
      {"/L with the BIOS by /B", {"DOORSYS", "/L", "/B"}, true, false},
      {"/L, no FOSSIL found", {"DOORSYS", "/L"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    FakePlatform f;
    AddParametersFile(f);
    f.AddFile("DOOR.SYS", DoorSysFile("GR"));
    // With this answer to the initialization call, start-up takes it that no FOSSIL is present and
    // falls back to the BIOS routines.
    if (!c.fossilAnswers) f.initAnswer = 0;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    const std::size_t flow = FirstCall(f, kInt14FlowControl);
    // Stops the test on a mismatch, so the index used further down is known to refer to a real
    // call.
    ASSERT_EQ(flow < f.int14Calls.size(), c.flowControl);
    if (!c.flowControl) continue;
    // Right after the FOSSIL answered, with AL = 0: the mask with no bit set.
    const std::size_t init = FirstCall(f, kInt14Init);
    EXPECT_EQ(flow, init + 1);
    EXPECT_EQ(f.int14Calls[flow].al, 0);
    // Ports are counted from 0 in the serial calls, so COM1, which is comPort 1 in the Door,
    // appears as port 0.
    EXPECT_EQ(f.int14Calls[flow].port, 0);
  }
}

// The watchdog is switched on only when a FOSSIL is in use. If the FOSSIL was wanted but did not
// answer, its failure report comes first and the watchdog message follows.
TEST(StartupWithACaller, TheWatchdogWithARemoteCaller) {
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    bool fossilAnswers;
    std::string message;
    bool switched;
  };
  const std::string kFailed =
      "\a** FOSSIL initialization failed!\n"
      "Technical arcanum: INT 14h func 04h, bioscom() returncode 0h\n"
      "In plain English:  Hey, where's the FOSSIL?!\n"
      "I guess Im stuck with the BIOS routines. <grumble><grumble> **\n";
  const Case cases[] = {
      {"FOSSIL in use", {"DOORSYS", "/C"}, true,
       "** FOSSIL carrier watchdog activated for duration of program **\n", true},
      {"BIOS by /B", {"DOORSYS", "/C", "/B"}, true, "\a** Carrier watchdog unavailable without a FOSSIL **\n", false},
      {"no FOSSIL found", {"DOORSYS", "/C"}, false,
       kFailed + "\a** Carrier watchdog unavailable without a FOSSIL **\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    FakePlatform f;
    AddParametersFile(f);
    f.AddFile("DOOR.SYS", DoorSysFile("GR"));
    if (!c.fossilAnswers) f.initAnswer = 0;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    EXPECT_EQ(f.local, kBanner + "Using DoorSys mode\n" + c.message);
    // The watchdog and FOSSIL messages are for the local screen; the caller gets nothing beyond
    // the banner.
    EXPECT_EQ(f.remote, "\x1b[2J\x1b[HSkarrowpit v1.1\r\n");
    // Looks at the last pause alone, so this test does not fix how many pauses came before it.
    EXPECT_EQ(f.sleeps.back(), 3000);
    const std::size_t watchdog = FirstCall(f, kInt14Watchdog);
    EXPECT_EQ(watchdog < f.int14Calls.size(), c.switched);
    if (c.switched) {
      EXPECT_EQ(f.int14Calls[watchdog].al, 1);
      // Switched on after the remote banner went out.
      EXPECT_EQ(SendsBefore(f, watchdog), std::string("\x1b[2J\x1b[HSkarrowpit v1.1\r\n").size());
    }
  }
}

// The number a node goes by in its log and for the sysop's monitor. The
// BBS's number (/N, DOOR32.SYS's line 11) always wins and is marked as used;
// without one the node takes the lowest free number of the door folder. The
// drop file's name and the console's mode line keep the BBS's number (or
// none), so the file read is the one that stands here.
TEST(StartupNodeNumber, TheBbsNumberWinsElseTheLowestFreeOneAndTheDropFileStaysItsOwn) {
  const std::string dorinfo = "B\r\nS\r\nL\r\nCOM0\r\n0\r\nx\r\nJo\r\n\r\nx\r\n1\r\nx\r\n30\r\n";
  const std::string door32 = "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJo\r\nJo\r\n20\r\n30\r\n1\r\n";
  struct Case {
    const char* trace;
    std::vector<std::string> args;
    std::string fileName;  // the only drop file there
    std::string file;
    std::set<int> inUse;   // by the folder's other nodes
    std::string folderProblem;
    int number;
    std::string modeLine;
    std::vector<int> marked;
    // Counts how often a free number was asked for, not how often one was obtained: with the
    // folder unusable it is still 1, while the node ends up as 0.
    int taken;
  };
  const std::string gendor = "J\r\nS\r\nCOM0\r\n25\r\n";
  const Case cases[] = {
      {"a door of its own", {"GENERIC"}, "GENDOR0.TXT", gendor, {}, "", 1, "Using Generic mode\n", {}, 1},
      {"the lowest free number", {"GENERIC"}, "GENDOR0.TXT", gendor, {1, 2, 4}, "", 3, "Using Generic mode\n", {}, 1},
      {"/N, even when taken", {"GENERIC", "/N2"}, "GENDOR2.TXT", gendor, {2}, "", 2,
       "Using Generic mode on node 2.\n", {2}, 0},
      {"/N0 is the BBS's too", {"GENERIC", "/N0"}, "GENDOR0.TXT", gendor, {}, "", 0, "Using Generic mode\n", {0}, 0},
      {"STANDARD without /N", {"STANDARD"}, "DORINFO1.DEF", dorinfo, {1}, "", 2, "Using Standard mode\n", {}, 1},
      {"DOOR.SYS names no node", {"DOORSYS"}, "DOOR.SYS", DoorSysFile("GR"), {}, "", 1, "Using DoorSys mode\n", {}, 1},
      {"DOOR32.SYS's node", {"DOOR32"}, "DOOR32.SYS", door32 + "7\r\n", {7}, "", 7, "Using Door32 mode\n", {7}, 0},
      {"DOOR32.SYS's node 0", {"DOOR32"}, "DOOR32.SYS", door32 + "0\r\n", {}, "", 1, "Using Door32 mode\n", {}, 1},
      {"no node folder", {"LOCAL"}, "", "", {}, ".nodes: not a folder", 0, "Using Local mode\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    FakePlatform f;
    AddParametersFile(f);
    if (!c.fileName.empty()) f.AddFile(c.fileName, c.file);
    f.nodeNumbersInUse = c.inUse;
    f.nodeFolderProblem = c.folderProblem;
    // Answers the name question in the Generic cases. It is fed in the other cases too, where the
    // expected results do not depend on it.
    f.FeedKeys("Jo\r");
    Door d{f};
    ASSERT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value()) << f.local;
    EXPECT_EQ(d.nodeNumber, c.number);
    // The node report must carry the same number as the Door; otherwise the monitor and the log
    // would speak of different nodes.
    EXPECT_EQ(DescribeNode(d).node, c.number);
    EXPECT_EQ(f.local.rfind(kBanner + c.modeLine, 0), 0u) << f.local;
    EXPECT_EQ(f.markedNodeNumbers, c.marked);
    EXPECT_EQ(f.nodeNumbersTaken, c.taken);
    ASSERT_FALSE(f.log.empty());
    const std::string start = "node=" + std::to_string(c.number) + " start mode=";
    // The number is settled before the first log line is written, so even the start entry carries
    // it.
    EXPECT_EQ(f.log[0].rfind(start, 0), 0u) << f.log[0];
    if (!c.folderProblem.empty()) {
      ASSERT_GE(f.log.size(), 2u);
      EXPECT_EQ(f.log[1], "node=0 error source=node message=\"no number of its own for this node, so it is node 0: "
                          ".nodes: not a folder\"");
    }
  }
}

}  // namespace
}  // namespace skarrow

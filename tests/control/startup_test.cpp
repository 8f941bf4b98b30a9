#include "control/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/door.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

const std::string kBanner = "\x1b[2JSkarrowpit v1.1\n";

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

std::string Countdown(int from, int to) {
  std::string text;
  for (int n = from; n >= to; --n) {
    char line[64];
    std::snprintf(line, sizeof line, "Press a key, or just wait %2d seconds, to exit.\r", n);
    text += line;
  }
  return text;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() { fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n@DEFFLAG KEY\n"); }

  // Runs start-up; true when it ended the program (always with exit code 0).
  bool Start(const std::vector<std::string>& args) {
    const auto exit = RunToExit([&] { Startup(door, args); });
    if (exit) {
      EXPECT_EQ(exit->code, 0);
    }
    return exit.has_value();
  }

  FakePlatform fake;
  Door door{fake};
};

TEST_F(StartupTest, NoArgumentsShowTheUsageScreenAndItsFullCountdown) {
  const int32_t start = fake.Seconds();
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + Countdown(30, 0) + "\n\n");
  EXPECT_EQ(fake.Seconds() - start, 31);
  EXPECT_TRUE(fake.int14Calls.empty());
  // The countdown waits in IdleWait between its checks, never in a sleep.
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_GE(fake.idleWaits, 31);
  EXPECT_LT(fake.idleWaits, 40);
}

TEST_F(StartupTest, AKeyEndsTheUsageScreenAtOnceAndIsThrownAway) {
  const int32_t start = fake.Seconds();
  fake.nowMs += 400;  // start-up does not begin on a second boundary
  fake.FeedKeysAt(start + 5, "k");
  fake.keys.push_back({static_cast<int64_t>(start + 5) * 1000, 0});
  fake.keys.push_back({static_cast<int64_t>(start + 5) * 1000, 72});
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + Countdown(30, 26) + "\n\n");
  EXPECT_EQ(fake.nowMs, static_cast<int64_t>(start + 5) * 1000);
  ASSERT_EQ(fake.keys.size(), 2u);  // only the key that ended it was taken
  EXPECT_EQ(fake.keys.front().code, 0);
}

TEST_F(StartupTest, AHangupEndsTheUsageScreen) {
  fake.hangup = true;
  EXPECT_TRUE(Start({}));
  EXPECT_EQ(fake.local, kBanner + "\n" + kUsageBody + "\n\n");
}

TEST_F(StartupTest, AnUnknownModeNamesItOnTheUsageScreen) {
  EXPECT_TRUE(Start({"XYZ", "/N3"}));
  EXPECT_EQ(fake.local.rfind(kBanner + "Invalid door mode \"XYZ\".\n" + kUsageBody, 0), 0u) << fake.local;
  EXPECT_EQ(door.caller.doorMode, kNoMode);
  EXPECT_EQ(fake.local.find("Returning"), std::string::npos);
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(StartupTest, LocalModeSetsTheLocalCallerAndTouchesNoSerialPort) {
  door.planes.inverseTopRow = true;
  door.sysopBarPage = 2;
  door.caller.minutesLeft = 3;
  door.time.doorMinutes = 9;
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
    FakePlatform f;
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, {word}); }).has_value());
    EXPECT_EQ(d.caller.doorMode, kLocal);
  }
}

TEST_F(StartupTest, OptionsActInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    bool useFossil;
    bool lockedBaud;
    int node;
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

TEST_F(StartupTest, DiagnosticsAreAnnouncedAtOnce) {
  EXPECT_FALSE(Start({"LOCAL", "/d", "/N2"}));
  EXPECT_TRUE(door.caller.diagnostics);
  EXPECT_EQ(fake.local, kBanner + "** Diagnostic reports ON **\nUsing Local mode on node 2.\n");
}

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
    f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    Door d{f};
    EXPECT_FALSE(RunToExit([&] { Startup(d, c.args); }).has_value());
    EXPECT_TRUE(d.link.watchdog);
    EXPECT_EQ(f.local, kBanner + "Using Local mode\n" + c.message);
    EXPECT_EQ(f.sleeps, std::vector<int>{3000});
    EXPECT_TRUE(f.int14Calls.empty());
  }
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakePlatform f;
    f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    Door d{f};
    RunToExit([&] { Startup(d, c.args); });
    EXPECT_EQ(f.local.substr(0, kBanner.size() + c.message.size()), kBanner + c.message);
    // Without a drop file the caller is local: no serial call is made.
    EXPECT_TRUE(f.int14Calls.empty());
  }
}

TEST_F(StartupTest, ADropFileModeThatIsNotBuiltEndsWithTheReturnLine) {
  EXPECT_TRUE(Start({"DOORSYS"}));
  EXPECT_EQ(fake.local, kBanner + "Using DoorSys mode\nThis door mode is not available yet.\n"
                                  "Returning you to the BBS...\n\n");
}

}  // namespace
}  // namespace skarrow

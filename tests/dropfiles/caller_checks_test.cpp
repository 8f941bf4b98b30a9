/*
 * Runs the door's ANSI question, carrier countdown and missing-file exit over a fake platform and
 * compares the exact text that reaches the sysop's screen and the caller's line. A test sets up
 * the caller record in a DropBench, queues keys or a line state, and runs the check inside Read.
 * Read gives nothing back when the program ended, so has_value() tells going on from leaving.
 * Lambdas return CallerCheck::None just to fit Read's signature.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "dropfiles/drop_fixture.h"

namespace skarrow {
namespace {

const std::string kQuestion =
    "\n\nYou do not have your account's ANSI graphics option turned on. This game\n"
    "requires that your terminal be able to support ANSI screen control codes.\n"
    "If it cannot, you should return to the BBS at this point.\n"
    "\nDo you wish to leave Skarrowpit and return to the BBS (Y/N)? ";

// What the caller receives of a text: CR LF for every line end.
std::string AsSent(const std::string& text) {
  std::string sent;
  for (char c : text) sent += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return sent;
}

TEST(AnsiQuestion, TheCallersAnswer) {
  struct Case {
    const char* keys;
    bool leaves;
    const char* answer;
  };
  // Enter counts as No. In "x7 Y" the x, the 7 and the blank are passed over without an echo,
  // since the expected text has nothing but "Yes" after the question.
  const Case cases[] = {
      {"n", false, "No\n"},  {"N", false, "No\n"},  {"\r", false, "No\n"},
      {"y", true, "Yes\n"},  {"Y", true, "Yes\n"},  {"x7 Y", true, "Yes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DropBench bench(kDoorSys);
    bench.door.caller.comPort = 1;
    bench.door.caller.lineFeeds = true;
    bench.fake.FeedRemote(c.keys);
    const auto check = bench.Read([](Door& d) {
      RunCallerCheck(d, CallerCheck::AnsiQuestion);
      return CallerCheck::None;
    });
    EXPECT_EQ(check.has_value(), !c.leaves);
    const std::string shown = kQuestion + c.answer + (c.leaves ? "Returning you to the BBS...\n\n" : "");
    EXPECT_EQ(bench.fake.local, shown);
    EXPECT_EQ(bench.fake.remote, AsSent(shown));
  }
}

// comPort stays at its start value 0, so the answer comes from the local keyboard queue.
TEST(AnsiQuestion, AskedOfALocalCallerOnTheLocalScreen) {
  DropBench bench(kStandard);
  bench.door.caller.lineFeeds = true;
  bench.fake.FeedKeys("\r");
  EXPECT_TRUE(bench.Read([](Door& d) {
    AskAnsiQuestion(d);
    return CallerCheck::None;
  }));
  EXPECT_EQ(bench.fake.local, kQuestion + "No\n");
  EXPECT_TRUE(bench.fake.int14Calls.empty());
}

// Both ends are included: Countdown(10, 8) gives the lines for 10, 9 and 8. A line ends in a bare
// CR so that the next one overwrites it, and %2d keeps 9 as wide as 10, which leaves no old
// character behind.
std::string Countdown(int from, int to) {
  std::string text = "\nCarrier not detected. Press <SPACE> to proceed with Skarrowpit locally,\n";
  for (int n = from; n >= to; --n) {
    char line[48];
    std::snprintf(line, sizeof line, "or wait %2d seconds to exit.\r", n);
    text += line;
  }
  return text;
}

TEST(CarrierTest, TheCountdownAndTheSysopsSpace) {
  // keys gets the start second so that a key can be timed from it; comPort and seconds are the
  // values expected after the check, port 0 meaning that play goes on locally.
  struct Case {
    const char* trace;
    std::function<void(FakePlatform&, int32_t start)> keys;
    std::string shown;
    int comPort;
    int seconds;
  };
  // The space due at second 3 is seen before 7 is shown, so the screen has 10, 9 and 8. Without a
  // space eleven lines appear in 10 seconds, the 0 being shown as time runs out, and the port
  // stays 1.
  const Case cases[] = {
      {"no key: 10 down to 0", [](FakePlatform&, int32_t) {}, Countdown(10, 0), 1, 10},
      {"a space goes on locally at once", [](FakePlatform& f, int32_t s) { f.FeedKeysAt(s + 3, " "); },
       Countdown(10, 8), 0, 3},
      {"another key is thrown away", [](FakePlatform& f, int32_t s) { f.FeedKeysAt(s + 2, "x"); },
       Countdown(10, 0), 1, 10},
      // Alt+D is 0 and scan code 32, the code of a space.
      {"an extended key is no space",
       [](FakePlatform& f, int32_t s) {
         // The count constructor is needed because a "\0" literal would convert to an empty
         // string. Both bytes come due in the same second; taken singly, the second would pass for
         // a space and end the count after 2 seconds.
         f.FeedKeysAt(s + 2, std::string(1, '\0'));
         f.FeedKeysAt(s + 2, " ");
       },
       Countdown(10, 0), 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kGeneric);
    bench.door.caller.comPort = 1;
    bench.fake.carrier = false;
    const int32_t start = bench.fake.Seconds();
    c.keys(bench.fake, start);
    EXPECT_TRUE(bench.Read([](Door& d) {
      RunCallerCheck(d, CallerCheck::CarrierTest);
      return CallerCheck::None;
    }));
    EXPECT_EQ(bench.fake.local, c.shown);
    EXPECT_EQ(bench.door.caller.comPort, c.comPort);
    EXPECT_EQ(bench.fake.Seconds() - start, c.seconds);
    // Keys that don't end the countdown must be used up too, not left for the game.
    EXPECT_TRUE(bench.fake.keys.empty());
    EXPECT_TRUE(bench.fake.remote.empty());
    // It polls in IdleWait, about once a second, and never sleeps.
    EXPECT_TRUE(bench.fake.sleeps.empty());
    EXPECT_LE(bench.fake.idleWaits, c.seconds + 2);
  }
}

// Either condition is enough to skip the countdown: the first bench has a port and a carrier, the
// second has no carrier but port 0.
TEST(CarrierTest, NoCountdownWithACarrierOrALocalCaller) {
  DropBench remote(kGeneric);
  remote.door.caller.comPort = 1;
  EXPECT_TRUE(remote.Read([](Door& d) {
    CarrierTest(d);
    return CallerCheck::None;
  }));
  EXPECT_EQ(remote.fake.local, "");
  EXPECT_EQ(remote.door.caller.comPort, 1);

  DropBench local(kGeneric);
  local.fake.carrier = false;
  EXPECT_TRUE(local.Read([](Door& d) {
    CarrierTest(d);
    return CallerCheck::None;
  }));
  EXPECT_EQ(local.fake.local, "");
  EXPECT_TRUE(local.fake.int14Calls.empty());
}

// The signal is noticed after the first line is written, so the 10 is shown but no second passes.
TEST(CarrierTest, AHangupSignalEndsTheCountdown) {
  DropBench bench(kGeneric);
  bench.door.caller.comPort = 1;
  bench.fake.hangup = true;
  const int32_t start = bench.fake.Seconds();
  EXPECT_TRUE(bench.Read([](Door& d) {
    CarrierTest(d);
    return CallerCheck::None;
  }));
  EXPECT_EQ(bench.fake.local, Countdown(10, 10));
  EXPECT_EQ(bench.fake.Seconds(), start);
}

TEST(MissingDropFile, ReportedLocallyThenPauseAndExit) {
  struct Case {
    char mode;
    std::function<CallerCheck(Door&)> reader;
    std::string message;
  };
  // No file is added, so each reader fails on its own file name. For Opus, node 10 becomes two
  // lower-case hex digits, 0a.
  const Case cases[] = {
      {kStandard, [](Door& d) { return ReadDorinfo(d, 1); },
       "\aError reading Standard door file \"C:\\BBS\\DORINFO1.DEF\"\n"},
      {kDoorSys, ReadDoorSys, "\aError reading Standard2 door file \"C:\\BBS\\DOOR.SYS\"\n"},
      {kWwiv, ReadChainTxt, "\aError reading WWIV door file \"C:\\BBS\\CHAIN.TXT\"\n"},
      {kGeneric, [](Door& d) { return ReadGendor(d, 0); },
       "\aError reading Generic door file \"C:\\BBS\\GENDOR0.TXT\"\n"},
      {kOpus, [](Door& d) { return ReadLastus(d, 10); }, "\aError reading Opus door file \"C:\\BBS\\LASTUS0a.DAT\"\n"},
      {kPcBoard, ReadPcboardSys, "\aError reading PCBoard door file \"C:\\BBS\\PCBOARD.SYS\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DropBench bench(c.mode);
    bench.door.caller.dropPath = "C:\\BBS\\";
    EXPECT_FALSE(bench.Read(c.reader).has_value());
    ASSERT_TRUE(bench.exit.has_value());
    EXPECT_EQ(bench.exit->code, 0);
    EXPECT_EQ(bench.fake.local, c.message + "Returning you to the BBS...\n\n");
    EXPECT_EQ(bench.fake.sleeps, std::vector<int>{4000});
    EXPECT_TRUE(bench.fake.remote.empty());
    EXPECT_TRUE(bench.fake.int14Calls.empty());
    EXPECT_EQ(bench.door.caller.comPort, 0);
  }
}

TEST(MissingDropFile, AFileThatCannotBeReadIsReportedTheSameWay) {
  DropBench bench(kDoorSys);
  bench.fake.AddFile("DOOR.SYS", "COM1:\r\n");
  // The file exists but can't be read, and the message is the one for a missing file. dropPath is
  // left at its start value, which appears as ".\" in the text.
  bench.fake.failWith["DOOR.SYS"] = 13;  // EACCES
  EXPECT_FALSE(bench.Read(ReadDoorSys).has_value());
  EXPECT_EQ(bench.fake.local, "\aError reading Standard2 door file \".\\DOOR.SYS\"\nReturning you to the BBS...\n\n");
}

}  // namespace
}  // namespace skarrow

/*
 * Checks how the last four arguments become a caller: name, port, baud and minutes. One table
 * compares the echoed line and the resulting caller, and a second test covers a command line that
 * is too short, which must end the program before a caller is set up.
 */
#include "control/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/drop_fixture.h"

namespace skarrow {
namespace {

TEST(CommandLineReader, TheLastFourArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
    CallerWant want;
  };
  // The echo repeats the arguments as given, apart from control characters, while `want` holds
  // what was read from them. "COM2" is echoed but read as port 0, and baud 65536 ends as a local
  // caller just as 0 does. The 50-letter name is echoed whole but kept at 42.
  const Case cases[] = {
      {{"CMDLINE", "Jo", "2", "2400", "30"}, "Name:Jo  COM:2  Baud:2400  Time:30\n",
       {"Jo", 2, 2400, 30, CallerCheck::None}},
      {{"CMDLINE", "Jo", "2", "0", "30"}, "Name:Jo  COM:2  Baud:0  Time:30\n", {"Jo", 0, 0, 30, CallerCheck::None}},
      {{"CMDLINE", "Jo", "COM2", "2400", "30"}, "Name:Jo  COM:COM2  Baud:2400  Time:30\n",
       {"Jo", 0, 0, 30, CallerCheck::None}},
      {{"cmdline", "/N3", "/B", "Jo Bloggs", "1", "38400", "45"}, "Name:Jo Bloggs  COM:1  Baud:38400  Time:45\n",
       {"Jo Bloggs", 1, 38400, 45, CallerCheck::None}},
      {{"CMDLINE", "Jo\x1b[H", "1", "2400", "x"}, "Name:Jo [H  COM:1  Baud:2400  Time:x\n",
       {"Jo [H", 1, 2400, 0, CallerCheck::None}},
      // Read like number lines: blanks and a sign pass, the port keeps its low
      // 8 bits, so 256 is port 0 and makes the caller local.
      {{"CMDLINE", "Jo", " +258", " 2400", "-5"}, "Name:Jo  COM: +258  Baud: 2400  Time:-5\n",
       {"Jo", 2, 2400, -5, CallerCheck::None}},
      {{"CMDLINE", "Jo", "256", "2400", "30"}, "Name:Jo  COM:256  Baud:2400  Time:30\n",
       {"Jo", 0, 0, 30, CallerCheck::None}},
      {{"CMDLINE", "Jo", "1", "65536", "30"}, "Name:Jo  COM:1  Baud:65536  Time:30\n",
       {"Jo", 0, 0, 30, CallerCheck::None}},
      {{"CMDLINE", Repeat('Z', 50), "1", "2400", "9"},
       "Name:" + Repeat('Z', 50) + "  COM:1  Baud:2400  Time:9\n", {Repeat('Z', 42), 1, 2400, 9, CallerCheck::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // A new bench for each case, because the local screen is compared as a whole.
    DropBench bench(kCmdLine);
    ExpectCaller(bench, bench.Read([&](Door& d) { return ReadCommandLine(d, c.args); }), c.want);
    EXPECT_EQ(bench.fake.local, c.shown);
  }
}

TEST(CommandLineReader, FewerThanFourValuesShowTheUsageScreen) {
  DropBench bench(kCmdLine);
  // The mode word is no value, so these four strings hold just three.
  EXPECT_FALSE(bench.Read([](Door& d) { return ReadCommandLine(d, {"CMDLINE", "Jo", "2", "2400"}); }));
  ASSERT_TRUE(bench.exit.has_value());
  EXPECT_EQ(bench.exit->code, 0);
  const std::string& local = bench.fake.local;
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test.
  EXPECT_EQ(local.rfind("Command-Line mode needs four arguments at the end: \"Name\" COM baud time\nInvocation:\n", 0),
            0u)
      << local;
  const std::string end = "Press a key, or just wait  0 seconds, to exit.\rReturning you to the BBS...\n\n";
  EXPECT_EQ(local.substr(local.size() - end.size()), end);
  // The port argument was 2, so 0 here shows that nothing was taken over before the exit.
  EXPECT_EQ(bench.door.caller.comPort, 0);
  EXPECT_TRUE(bench.fake.int14Calls.empty());
}

}  // namespace
}  // namespace skarrow

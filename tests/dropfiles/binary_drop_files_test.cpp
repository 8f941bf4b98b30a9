/*
 * Feeds hand-built LASTUS and PCBOARD.SYS blocks to the two binary drop file readers and checks
 * the caller's name, port, speed and minutes, the follow-up check the reader asks for, and the
 * text on the local screen. A reader just returns that check; RunCallerCheck carries it out, and
 * the DiagnosticKey tests call it directly to see when its wait for a key ends. A field that the
 * file is too short to reach keeps its start value, such as 240 minutes. Each file is read on a
 * bench of its own, so nothing from one shows in the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dropfiles/drop_fixture.h"

namespace skarrow {
namespace {

// Stores the low byte first: 0x0102 becomes 02 01. The block must already reach offset + 1, as
// nothing here makes it longer.
void PutWord(std::string& block, std::size_t offset, uint16_t value) {
  block[offset] = static_cast<char>(value & 0xFF);
  block[offset + 1] = static_cast<char>(value >> 8);
}

// LASTUSxx.DAT: the name from offset 0, speed at 1024, port (from 0) at 1026,
// minutes at 1030; every other byte is filler that must be passed over.
std::string Lastus(const std::string& name, uint16_t speed, uint16_t port, int16_t minutes) {
  std::string block(1083, '\x5a');
  // Replacing as many bytes as the name has keeps the block at 1083, so the offsets below still
  // hold.
  block.replace(0, name.size(), name);
  block[name.size()] = '\0';
  PutWord(block, 1024, speed);
  PutWord(block, 1026, port);
  // The cast keeps the bits of a negative value: -3 is stored as 0xFFFD and must be read back as
  // signed.
  PutWord(block, 1030, static_cast<uint16_t>(minutes));
  return block;
}

TEST(LastusReader, FileNames) {
  struct Case {
    int node;
    const char* name;
  };
  // The number is written in lower-case hex with at least two digits, and a longer one is not cut.
  // A negative node shows its 16-bit pattern: 65536 - 25536 = 40000, which is 9c40.
  const Case cases[] = {
      {0, ".\\LASTUS00.DAT"},   {5, ".\\LASTUS05.DAT"},  {10, ".\\LASTUS0a.DAT"},  {15, ".\\LASTUS0f.DAT"},
      {16, ".\\LASTUS10.DAT"},  {31, ".\\LASTUS1f.DAT"}, {255, ".\\LASTUSff.DAT"}, {256, ".\\LASTUS100.DAT"},
      {-25536, ".\\LASTUS9c40.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(LastusFileName(".\\", c.node), c.name);
  }
}

TEST(LastusReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
    const char* shown;
  };
  constexpr const char* kLocalLine = "Baud rate is 0, assuming Local operation (COM0)\n";
  // The port byte counts from 0, so 0x0102 gives 2 and thus COM3, with 255 as local. Speed is
  // unsigned, or 57600 would turn negative, while minutes are signed. Speed 0 overrides the port
  // and prints its line, which is why the file of three bytes shows it too: its speed stays at the
  // start value 0.
  const Case cases[] = {
      {"port 0 is COM1", Lastus("Ann Lee", 2400, 0, 45), {"Ann Lee", 1, 2400, 45, CallerCheck::None}, ""},
      {"port 1 is COM2", Lastus("Ann Lee", 9600, 1, 45), {"Ann Lee", 2, 9600, 45, CallerCheck::None}, ""},
      {"port 255 is local", Lastus("Ann Lee", 9600, 255, 45), {"Ann Lee", 0, 9600, 45, CallerCheck::None}, ""},
      {"only the port's low byte counts", Lastus("Ann", 9600, 0x0102, 45), {"Ann", 3, 9600, 45, CallerCheck::None},
       ""},
      {"speed 0 is local and says so", Lastus("Ann", 0, 2, 45), {"Ann", 0, 0, 45, CallerCheck::None}, kLocalLine},
      {"speed and minutes are 16 bits", Lastus("Ann", 57600, 0, -3), {"Ann", 1, 57600, -3, CallerCheck::None}, ""},
      {"a name without a zero byte is cut at 42", std::string(50, 'Q') + Lastus("", 2400, 0, 45).substr(50),
       {Repeat('Q', 42), 1, 2400, 45, CallerCheck::None}, ""},
      {"control characters in the name become blanks", Lastus("A\x1b[31mB", 2400, 0, 5),
       {"A [31mB", 1, 2400, 5, CallerCheck::None}, ""},
      {"a file that ends inside the name keeps the rest at start values", "Ann",
       {"Ann", 0, 0, 240, CallerCheck::None}, kLocalLine},
      {"a file that ends before the minutes", Lastus("Ann", 2400, 0, 45).substr(0, 1030),
       {"Ann", 1, 2400, 240, CallerCheck::None}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kOpus);
    bench.fake.AddFile("LASTUS00.DAT", c.content);
    ExpectCaller(bench, bench.Read([](Door& d) { return ReadLastus(d, 0); }), c.want);
    EXPECT_EQ(bench.fake.local, c.shown);
    EXPECT_TRUE(bench.fake.sleeps.empty());
  }
}

TEST(LastusReader, TheNodeInHexNamesTheFile) {
  DropBench bench(kOpus);
  bench.fake.AddFile("LASTUS1f.DAT", Lastus("Bo", 2400, 0, 9));
  ExpectCaller(bench, bench.Read([](Door& d) { return ReadLastus(d, 31); }), {"Bo", 1, 2400, 9, CallerCheck::None});
}

TEST(LastusReader, DiagnosticsReportEveryStepAndLeaveTheKeyWaitForLater) {
  struct Case {
    const char* trace;
    std::string content;
    std::string shown;
  };
  const Case cases[] = {
      {"a remote caller", Lastus("Ann Lee", 2400, 1, 45),
       "Reading drop file \".\\LASTUS05.DAT\" for node #5\n"
       "Using COM2 at 2400 baud\n"
       "45 minutes left\n"
       "User's name is \"Ann Lee\"\n"},
      // The port message still names the file's port; the next line makes it local.
      {"speed 0", Lastus("Ann Lee", 0, 2, 45),
       "Reading drop file \".\\LASTUS05.DAT\" for node #5\n"
       "Using COM3 at 0 baud\n"
       "Baud rate is 0, assuming Local operation (COM0)\n"
       "45 minutes left\n"
       "User's name is \"Ann Lee\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kOpus);
    // With this flag the reader reports its steps and returns DiagnosticKey, where the same kind
    // of file gives None without it.
    bench.door.caller.diagnostics = true;
    bench.fake.AddFile("LASTUS05.DAT", c.content);
    bench.fake.FeedKeys("k");
    const auto check = bench.Read([](Door& d) { return ReadLastus(d, 5); });
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(*check, CallerCheck::DiagnosticKey);
    EXPECT_EQ(bench.fake.local, c.shown);
    EXPECT_EQ(bench.fake.keys.size(), 1u) << "the reader itself waits for nothing";
  }
}

TEST(DiagnosticKey, WaitsForALocalKeyAndTakesThatKeyOnly) {
  DropBench bench(kOpus);
  const int32_t start = bench.fake.Seconds();
  bench.fake.FeedKeysAt(start + 4, "k");
  // Both keys are due in the same second, so the test can tell that k ends the wait and n is left
  // for the next reader.
  bench.fake.FeedKeysAt(start + 4, "n");
  RunCallerCheck(bench.door, CallerCheck::DiagnosticKey);
  EXPECT_EQ(bench.fake.local, "Press a key to continue..\n");
  // It waited for the key without a sleep or a busy loop.
  EXPECT_EQ(bench.fake.Seconds(), start + 4);
  EXPECT_TRUE(bench.fake.sleeps.empty());
  // Four seconds at one wait a second, with one to spare; a loop that polled would go far beyond.
  EXPECT_LE(bench.fake.idleWaits, 5);
  ASSERT_EQ(bench.fake.keys.size(), 1u);
  EXPECT_EQ(bench.fake.keys.front().code, 'n');
}

TEST(DiagnosticKey, TheWaitEndsOnAHangup) {
  DropBench bench(kOpus);
  bench.fake.hangup = true;
  const int32_t start = bench.fake.Seconds();
  RunCallerCheck(bench.door, CallerCheck::DiagnosticKey);
  EXPECT_EQ(bench.fake.Seconds(), start);
}

// The caller's bytes wait for the game: they neither end the sysop's wait
// nor wake it (that wait used to return at once for them, and spin).
TEST(DiagnosticKey, TheCallersBytesNeitherEndNorWakeTheWait) {
  DropBench bench(kOpus);
  bench.door.caller.comPort = 1;
  bench.fake.FeedRemote("abc");
  const int32_t start = bench.fake.Seconds();
  RunCallerCheck(bench.door, CallerCheck::DiagnosticKey);
  EXPECT_EQ(bench.fake.Seconds(), start + 60);
  // One wait, asked to last until the full minute is over. Waking for the caller's bytes would add
  // more entries.
  EXPECT_EQ(bench.fake.idleUntil, (std::vector<std::optional<int32_t>>{start + 60}));
  EXPECT_EQ(bench.fake.remoteInput.size(), 3u);
}

TEST(DiagnosticKey, TheWaitEndsAfterAMinuteWithoutAKeyboard) {
  DropBench bench(kOpus);
  const int32_t start = bench.fake.Seconds();
  RunCallerCheck(bench.door, CallerCheck::DiagnosticKey);
  EXPECT_EQ(bench.fake.Seconds(), start + 60);
  EXPECT_LE(bench.fake.idleWaits, 61);
}

// PCBOARD.SYS: graphics at 11, speed text at 18, the name in 25 blank-filled
// bytes at 84, minutes at 109, the port as a digit character at 125.
std::string Pcboard(char graphics, const std::string& speed, const std::string& name, int16_t minutes, char port) {
  std::string block(128, '\x01');
  block[11] = graphics;
  // Padded or cut to exactly five: "0" becomes a zero and four blanks. Any other length would
  // shift the name, minutes and port.
  block.replace(18, 5, (speed + "     ").substr(0, 5));
  block.replace(84, 25, (name + std::string(25, ' ')).substr(0, 25));
  PutWord(block, 109, static_cast<uint16_t>(minutes));
  block[125] = port;
  return block;
}

TEST(PcboardReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
  };
  std::string speedThenDigit = Pcboard('Y', "19200", "JO", 30, '1');
  // Byte 23 is 18 + 5, the first one past the speed; a reader that went on would see 192005.
  speedThenDigit[23] = '5';  // the user record number that follows the speed
  std::string zeroInName = Pcboard('Y', "2400", "JO", 30, '1');
  zeroInName[86] = '\0';
  // A speed that is no number gives 0 and makes the caller local, except for the connection names,
  // which keep the port. Those must match the whole field, so SSH counts and SSHD does not. In the
  // 0xC2 case the blank fill goes first and the last 0xC2 turns blank after that, or the new blank
  // would be trimmed as well. Cut at 90, the file holds bytes 84 to 89 of the name, "JOHN S"; cut
  // at 10, it lacks the graphics byte at 11, which leads to the question.
  const Case cases[] = {
      {"COM2 at 2400", Pcboard('Y', "2400", "JOHN SMITH", 45, '2'), {"JOHN SMITH", 2, 2400, 45, CallerCheck::None}},
      {"a word for the speed is local", Pcboard('Y', "Local", "JOHN SMITH", 45, '2'),
       {"JOHN SMITH", 0, 0, 45, CallerCheck::None}},
      {"Telne for the speed is a network caller", Pcboard('Y', "Telne", "JO", 45, '1'),
       {"JO", 1, 0, 45, CallerCheck::None}},
      {"RLogi for the speed is a network caller", Pcboard('Y', "RLogi", "JO", 45, '1'),
       {"JO", 1, 0, 45, CallerCheck::None}},
      {"SSH for the speed is a network caller", Pcboard('Y', "SSH", "JO", 45, '1'), {"JO", 1, 0, 45, CallerCheck::None}},
      {"Raw for the speed is a network caller", Pcboard('Y', "Raw", "JO", 45, '3'), {"JO", 3, 0, 45, CallerCheck::None}},
      {"letters in any case", Pcboard('Y', "TELNE", "JO", 45, '1'), {"JO", 1, 0, 45, CallerCheck::None}},
      {"a network caller on port character 0 is local", Pcboard('Y', "Telne", "JO", 45, '0'),
       {"JO", 0, 0, 45, CallerCheck::None}},
      {"SSHD is no connection's name", Pcboard('Y', "SSHD", "JO", 45, '1'), {"JO", 0, 0, 45, CallerCheck::None}},
      {"port character 0 is local", Pcboard('Y', "2400", "JO", 45, '0'), {"JO", 0, 2400, 45, CallerCheck::None}},
      {"speed 0 is local", Pcboard('Y', "0", "JO", 45, '1'), {"JO", 0, 0, 45, CallerCheck::None}},
      {"blanks before the speed", Pcboard('Y', " 9600", "JO", 45, '1'), {"JO", 1, 9600, 45, CallerCheck::None}},
      {"the speed is five characters", speedThenDigit, {"JO", 1, 19200, 30, CallerCheck::None}},
      {"a name of blanks only", Pcboard('Y', "2400", "", 45, '1'), {"", 1, 2400, 45, CallerCheck::None}},
      {"a zero byte ends the name", zeroInName, {"JO", 1, 2400, 30, CallerCheck::None}},
      {"a name filling the field", Pcboard('Y', "2400", Repeat('W', 25), 45, '1'),
       {Repeat('W', 25), 1, 2400, 45, CallerCheck::None}},
      {"control characters in the name become blanks", Pcboard('Y', "2400", "JO\x1b[2J\a", 45, '1'),
       {"JO [2J", 1, 2400, 45, CallerCheck::None}},
      // A 0xC2 at the end would pair with whatever a screen shows after the name.
      {"a 0xC2 before the blank fill", Pcboard('Y', "2400", "JO\xc2\xc2", 45, '1'),
       {"JO\xc2 ", 1, 2400, 45, CallerCheck::None}},
      {"minutes are 16-bit signed", Pcboard('Y', "2400", "JO", -1, '1'), {"JO", 1, 2400, -1, CallerCheck::None}},
      {"graphics y", Pcboard('y', "2400", "JO", 45, '1'), {"JO", 1, 2400, 45, CallerCheck::None}},
      {"graphics N asks", Pcboard('N', "2400", "JO", 45, '1'), {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"graphics blank asks", Pcboard(' ', "2400", "JO", 45, '1'), {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"a file that ends inside the name", Pcboard('Y', "2400", "JOHN SMITH", 45, '2').substr(0, 90),
       {"JOHN S", 0, 2400, 240, CallerCheck::None}},
      {"a file of ten bytes", Pcboard('Y', "2400", "JO", 45, '2').substr(0, 10),
       {"", 0, 0, 240, CallerCheck::AnsiQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kPcBoard);
    bench.fake.AddFile("PCBOARD.SYS", c.content);
    ExpectCaller(bench, bench.Read(ReadPcboardSys), c.want);
    // Unlike the LASTUS reader, this one shows no line when speed 0 makes the caller local.
    EXPECT_EQ(bench.fake.local, "");
  }
}

}  // namespace
}  // namespace skarrow

#include "visit/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/door.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"

namespace skarrow {
namespace {

struct Input : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  Input() {
    AttachSysopKeys(door);
    SetUpLocalCaller(door);
    door.caller.lineFeeds = true;
  }
  void Remote() {
    door.caller.comPort = 1;
    door.caller.doorMode = kDoorSys;
  }
};

TEST_F(Input, LocalKeyComesBeforeTheCallersByte) {
  Remote();
  fake.FeedRemote("r");
  fake.FeedKeys("l");
  EXPECT_EQ(ReadKey(door), 'l');
  EXPECT_EQ(ReadKey(door), 'r');
}

TEST_F(Input, RemoteZeroAnd255AreReturnedAsTheyAre) {
  Remote();
  fake.FeedRemote(std::string("\0;\xff", 3));
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(ReadKey(door), ';');  // 0 then 59 from the caller is no sysop key
  EXPECT_EQ(ReadKey(door), 255);
  EXPECT_EQ(door.sysopBarPage, 0);
}

TEST_F(Input, TheCallersCursorKeysAreDecodedLikeTheLocalOnes) {
  struct Case {
    const char* bytes;
    uint8_t roomKey;
  };
  const Case cases[] = {
      {"\x1b[A", '8'},   {"\x1b[B", '2'},   {"\x1b[C", '6'},   {"\x1b[D", '4'},   {"\x1bOA", '8'},
      {"\x1bOB", '2'},   {"\x1bOC", '6'},   {"\x1bOD", '4'},   {"\x1b[H", '7'},   {"\x1b[F", '1'},
      {"\x1bOH", '7'},   {"\x1bOF", '1'},   {"\x1b[1~", '7'},  {"\x1b[4~", '1'},  {"\x1b[5~", '9'},
      {"\x1b[6~", '3'},  {"\x1b[7~", '7'},  {"\x1b[8~", '1'},  {"\x1b[1;5A", '8'},
      // No direction: the keypad's centre, Insert, Delete, an unknown sequence.
      {"\x1b[E", 0},     {"\x1b[2~", 0},    {"\x1b[3~", 0},    {"\x1b[99~", 0},
  };
  Remote();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + 1);
    fake.FeedRemote(c.bytes);
    EXPECT_EQ(ReadRoomKey(door), c.roomKey);
    fake.FeedRemote(c.bytes);
    EXPECT_EQ(ReadKey(door), 0) << "elsewhere a cursor key is no key";
    EXPECT_TRUE(fake.remoteInput.empty());
    EXPECT_FALSE(KeyWaiting(door));
  }
  EXPECT_TRUE(fake.callerWaits.empty()) << "a whole sequence is not waited for";
  EXPECT_EQ(fake.local, "");
}

TEST_F(Input, TheLocalCursorKeysSteerToo) {
  const std::pair<uint8_t, uint8_t> cases[] = {{72, '8'}, {80, '2'}, {75, '4'}, {77, '6'},
                                               {71, '7'}, {73, '9'}, {79, '1'}, {81, '3'}};
  for (const auto& [scan, digit] : cases) {
    SCOPED_TRACE(scan);
    fake.FeedKeys(std::string{'\0', static_cast<char>(scan)});
    EXPECT_EQ(ReadRoomKey(door), digit);
  }
  fake.FeedFunctionKey(1);
  EXPECT_EQ(ReadRoomKey(door), 0);
  EXPECT_EQ(door.sysopBarPage, 1) << "a sysop key in a room is still the sysop's";
}

// A sysop who steers with the cursor keys is at the keyboard: a cursor key
// that turns the 'pede is input as a digit is; keys that do nothing are not.
TEST_F(Input, ALocalCursorKeyThatSteersIsInput) {
  struct Case {
    const char* what;
    uint8_t scan;
    bool inARoom;
    bool input;
  } cases[] = {
      {"cursor up in a room", 72, true, true},    {"PgDn in a room", 81, true, true},
      {"End in a room", 79, true, true},          {"the keypad's centre in a room", 76, true, false},
      {"Insert in a room", 82, true, false},      {"F7 in a room", 65, true, false},
      {"cursor up at a box", 72, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.nowMs += 20'000;
    const int32_t before = door.time.lastInputTime;
    fake.FeedKeys(std::string{'\0', static_cast<char>(c.scan)});
    c.inARoom ? ReadRoomKey(door) : ReadKey(door);
    EXPECT_EQ(door.time.lastInputTime, c.input ? door.time.currentTime : before);
    EXPECT_NE(door.time.currentTime, before);
  }
}

// Over a modem or a relaying BBS the bytes of a sequence may come apart.
TEST_F(Input, ASequenceSplitOnTheLineIsWaitedForAndALoneEscIsTheEscKey) {
  Remote();
  const int64_t start = fake.nowMs;
  fake.FeedRemote("\x1b");
  fake.FeedRemoteAfterMs(60, "[");
  fake.FeedRemoteAfterMs(140, "A");
  EXPECT_TRUE(KeyWaiting(door));
  EXPECT_EQ(ReadRoomKey(door), '8');
  EXPECT_EQ(fake.nowMs - start, 140);
  EXPECT_EQ(fake.callerWaits, (std::vector<int>{100, 100}));

  // A lone ESC: one wait, then the Esc key.
  fake.callerWaits.clear();
  fake.FeedRemote("\x1b");
  const int64_t esc = fake.nowMs;
  EXPECT_EQ(ReadRoomKey(door), 27);
  EXPECT_EQ(fake.nowMs - esc, 100);
  EXPECT_EQ(fake.callerWaits, (std::vector<int>{100}));
  EXPECT_EQ(fake.idleWaits, 0);

  // A byte that comes later than the wait is a key of its own.
  fake.FeedRemote("\x1b");
  fake.FeedRemoteAfterMs(150, "[A");
  EXPECT_EQ(ReadRoomKey(door), 27);
  EXPECT_EQ(ReadRoomKey(door), '[');
  EXPECT_EQ(ReadRoomKey(door), 'A');

  // ESC and a letter typed quickly, and two ESCs: each is a key.
  fake.FeedRemote("\x1bq\x1b\x1b");
  EXPECT_EQ(ReadKey(door), 27);
  EXPECT_EQ(ReadKey(door), 'q');
  EXPECT_EQ(ReadKey(door), 27);
  EXPECT_EQ(ReadKey(door), 27);
  EXPECT_FALSE(KeyWaiting(door));
}

TEST_F(Input, TheCallersFunctionKeysAreNeverTheSysops) {
  Remote();
  fake.FeedRemote("\x1bOP\x1b[11~\x1b[[A\x1b[17~x");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(ReadKey(door), 'x');
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_EQ(fake.local, "");
  EXPECT_EQ(fake.remote, "");
}

TEST_F(Input, FunctionKeysAreHandledAndReturnZero) {
  fake.FeedFunctionKey(1);
  fake.local.clear();
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(door.sysopBarPage, 1);
  EXPECT_NE(fake.local.find("2of3"), std::string::npos);
}

TEST_F(Input, OtherExtendedKeysReturnZeroAndDoNothing) {
  fake.FeedKeys(std::string("\0H\0D", 4));  // cursor up, F10
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_EQ(fake.local, "");
}

TEST_F(Input, FunctionKeysDoNotCountAsInput) {
  fake.nowMs += 100'000;
  fake.FeedFunctionKey(1);
  ReadKey(door);
  EXPECT_EQ(door.time.lastInputTime, fake.Seconds() - 100);
  fake.FeedKeys("a");
  ReadKey(door);
  EXPECT_EQ(door.time.lastInputTime, fake.Seconds());
}

TEST_F(Input, LoneZeroOnTheLocalKeyboardIsDroppedAndTheCallerIsServed) {
  Remote();
  fake.FeedKeys(std::string("\0", 1));
  fake.FeedRemote("r");
  EXPECT_EQ(ReadKey(door), 'r');
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_EQ(fake.local, "");
  EXPECT_TRUE(fake.keys.empty());
}

TEST_F(Input, LocalModeNeverConsultsTheLine) {
  fake.FeedKeys("ab");
  EXPECT_TRUE(KeyWaiting(door));
  EXPECT_EQ(ReadKey(door), 'a');
  EXPECT_TRUE(CarrierPresent(door));
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(Input, ReadKeyWaitsWithoutSpinning) {
  fake.FeedKeysAt(fake.Seconds() + 5, "k");
  EXPECT_EQ(ReadKey(door), 'k');
  EXPECT_LE(fake.idleWaits, 6);
}

// An idle wait for a key sleeps until the time checks have something to do:
// each of the caller's minutes, then the end of three minutes without a key.
TEST_F(Input, AnIdleReadKeySleepsUntilTheTimeChecksAreDue) {
  const int32_t start = fake.Seconds();
  ASSERT_TRUE(RunToExit([&] { ReadKey(door); }));
  EXPECT_EQ(fake.idleUntil, (std::vector<std::optional<int32_t>>{start + 60, start + 120, start + 180, start + 181}));
  EXPECT_EQ(door.caller.minutesLeft, 237);
  EXPECT_NE(fake.local.find("No user input for 3 minutes."), std::string::npos);
}

// The caller's bytes wake only a wait that reads the caller's line: not one
// in a message entry, which holds the caller's port at 0 (that wait used to
// return at once for them, and spin).
TEST_F(Input, TheCallersBytesWakeOnlyAWaitThatReadsTheLine) {
  Remote();
  fake.FeedRemote("e");
  door.caller.comPort = 0;
  fake.FeedKeysAt(fake.Seconds() + 30, "k");
  EXPECT_EQ(ReadKey(door), 'k');
  EXPECT_EQ(fake.idleForCaller, std::vector<bool>{false});
  door.caller.comPort = 1;
  EXPECT_EQ(ReadKey(door), 'e');
}

TEST_F(Input, KeyWaitingSeesBothKeyboardsAndConsumesNothing) {
  EXPECT_FALSE(KeyWaiting(door));
  Remote();
  fake.FeedRemote("x");
  EXPECT_TRUE(KeyWaiting(door));
  EXPECT_TRUE(KeyWaiting(door));
  EXPECT_EQ(ReadKey(door), 'x');
}

TEST_F(Input, LostCarrierEndsTheVisit) {
  Remote();
  door.caller.comPort = 2;
  fake.carrier = false;
  auto exit = RunToExit([&] { ReadKey(door); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 0);
  EXPECT_EQ(fake.local, "\x1b[2J** Carrier lost on COM2 **\nReturning you to the BBS...\n\n");
}

TEST_F(Input, HangupSignalCountsAsALostCarrierEvenLocally) {
  fake.hangup = true;
  EXPECT_FALSE(CarrierPresent(door));
  EXPECT_TRUE(RunToExit([&] { ReadKey(door); }));
}

std::string Typed(Door& door, FakePlatform& fake, std::string_view keys, int max = 21) {
  fake.FeedKeys(keys);
  fake.local.clear();
  return InputLine(door, max, 44, 18);
}

TEST_F(Input, InputLineEchoesAtItsField) {
  EXPECT_EQ(Typed(door, fake, "Ab \r"), "Ab ");
  EXPECT_EQ(fake.local, "\x1b[19;45f\x1b[19;45fA\x1b[19;46fb\x1b[19;47f ");
}

TEST_F(Input, InputLineEditing) {
  struct Case {
    std::string keys;
    std::string text;
    std::string echoTail;  // the end of what was shown
  } cases[] = {
      {"ab\b\r", "a", "\x1b[19;47f\b \b"},
      {"\b\r", "", "\a"},
      {"abc\x1b", "", "\x1b[19;47fc"},
      {"a\tb\r", "ab", "\x1b[19;46fb"},
      {std::string("a\0H\x80\xe9" "b\r", 7), "ab", "\x1b[19;46fb"},
      // The key decoders give 8 for a terminal's DEL; a key code 127 is
      // no Backspace and, like 128-254, is ignored without a sound.
      {"ab\x7f\r", "ab", "\x1b[19;46fb"},
      {"\x7f\r", "", "\x1b[19;45f"},
      {std::string(21, 'x') + "yz\r", std::string(21, 'x'), "\a\a"},
      {std::string(21, 'x') + "\bq\r", std::string(20, 'x') + "q", "\x1b[19;65fq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Typed(door, fake, c.keys), c.text);
    ASSERT_GE(fake.local.size(), c.echoTail.size());
    EXPECT_EQ(fake.local.substr(fake.local.size() - c.echoTail.size()), c.echoTail);
  }
}

// Most terminals send DEL for Backspace (Linux telnet does): it erases in
// the caller's entries as on the sysop's keyboard.
TEST_F(Input, InputLineTakesTheCallersDelAsBackspace) {
  Remote();
  fake.FeedRemote("Jpo\x7f\x7fo\r");
  EXPECT_EQ(InputLine(door, 21, 24, 0), "Jo");
  EXPECT_EQ(fake.remote, "\x1b[1;25f\x1b[1;25fJ\x1b[1;26fp\x1b[1;27fo\x1b[1;28f\b \b\x1b[1;27f\b \b\x1b[1;26fo");
  EXPECT_EQ(fake.local, fake.remote);
}

TEST_F(Input, FunctionKeysWorkDuringLineInput) {
  fake.FeedKeys("a");
  fake.FeedFunctionKey(1);
  fake.FeedKeys("b\r");
  EXPECT_EQ(InputLine(door, 21, 0, 0), "ab");
  EXPECT_EQ(door.sysopBarPage, 1);
}

TEST_F(Input, AskYesNo) {
  struct Case {
    std::string keys;
    bool answer;
    std::string shown;
  } cases[] = {{"y", true, "Yes\n"}, {"Y", true, "Yes\n"}, {"n", false, "No\n"},
               {"\r", false, "No\n"}, {"x7 q\x1bN", false, "No\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fake.FeedKeys(c.keys);
    fake.local.clear();
    EXPECT_EQ(AskYesNo(door), c.answer);
    EXPECT_EQ(fake.local, c.shown);
  }
}

TEST_F(Input, AskYesNoWithoutCarrierEnds) {
  Remote();
  fake.carrier = false;
  auto exit = RunToExit([&] { AskYesNo(door); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(fake.local.rfind("\x1b[2J", 0), 0u);
}

}  // namespace
}  // namespace skarrow

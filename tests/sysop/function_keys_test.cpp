/*
 * Checks what the sysop's function keys do, by scripting keys, caller bytes and time into a
 * FakePlatform and letting ReadKey act on them. The results are read from what the fake recorded:
 * the local and remote output, the sleeps and idle waits, and the int14 calls. Tests with a remote
 * caller set comPort and doorMode first, since the fixture starts with a local one. Where a key
 * ends the visit, RunToExit catches the exit so that the test can go on and look at the output.
 */
#include "sysop/function_keys.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "core/planes.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/message.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/sysop_bar.h"
#include "text/format.h"
#include "visit/input.h"
#include "visit/time_check.h"

namespace skarrow {
namespace {

// The fake is declared before the door because the door is built on it, and members are
// constructed in order of declaration. The keys are attached in the constructor, before a test can
// press one.
struct SysopBar : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  SysopBar() {
    AttachSysopKeys(door);
    SetUpLocalCaller(door);
  }
  // Clearing first makes the result exactly one drawing of the bar, so tests can compare the whole
  // string, escape sequences included.
  std::string Bar() {
    fake.local.clear();
    DrawSysopBar(door);
    return fake.local;
  }
  // Presses a function key and lets ReadKey carry it out.
  void Press(int n) {
    fake.FeedFunctionKey(n);
    // A function key is used up inside ReadKey, which gives 0, so the game never takes it for a
    // typed character.
    EXPECT_EQ(ReadKey(door), 0);
  }
};

// The page number is counted from 0 in the door but shown from 1: sysopBarPage 2 reads "3of3". The
// bar is drawn in reverse video on row 25, and the attribute is reset at the end.
TEST_F(SysopBar, ThreePages) {
  EXPECT_EQ(Bar(),
            "\x1b[7m\x1b[25;1f Local user             Time left:240  Door time:0          F1] More       1of3\x1b[0m");
  door.sysopBarPage = 1;
  EXPECT_EQ(Bar(), "\x1b[7m\x1b[25;1f Local user             Time left:240  COM0 @    0 baud      Local mode    2of3\x1b[0m");
  door.sysopBarPage = 2;
  EXPECT_EQ(Bar(),
            "\x1b[7m\x1b[25;1f F1] More  F2/F3] Inc/Dec user's time  F4] Chat  F5] Msg  F6] Force exit   3of3\x1b[0m");
}

// A short name is padded so that "Time left" keeps its column, while the 30-character name is
// shown whole and runs right up to it. The mode is aligned to the right, so "2of3" stays put when
// only the mode name changes.
TEST_F(SysopBar, PageOneShowsFastCallersAndModeNames) {
  door.sysopBarPage = 1;
  door.caller.comPort = 1;
  door.caller.baud = 57600;
  door.caller.doorMode = kCmdLine;
  door.caller.name = "A caller with a very long name";
  EXPECT_EQ(Bar(),
            "\x1b[7m\x1b[25;1f A caller with a very long nameTime left:240  COM1 @57600 baud  Cmnd-Line mode    2of3\x1b[0m");
  door.caller.doorMode = kDoor32;
  door.caller.name = "Jo";
  EXPECT_EQ(Bar(),
            "\x1b[7m\x1b[25;1f Jo                     Time left:240  COM1 @57600 baud     Door32 mode    2of3\x1b[0m");
}

TEST_F(SysopBar, F1CyclesThePages) {
  Press(1);
  EXPECT_EQ(door.sysopBarPage, 1);
  Press(1);
  EXPECT_EQ(door.sysopBarPage, 2);
  // Only the third press is left in the output, so the "1of3" found below proves that the key
  // redraws the bar when the page wraps from 2 to 0.
  fake.local.clear();
  Press(1);
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_NE(fake.local.find("1of3"), std::string::npos);
}

TEST_F(SysopBar, F2AndF3ChangeTheTimeAndRestartTheMinute) {
  fake.nowMs += 30'000;
  Press(2);
  EXPECT_EQ(door.caller.minutesLeft, 241);
  EXPECT_EQ(door.time.minuteClock, fake.Seconds());
  fake.nowMs += 10'000;
  Press(3);
  EXPECT_EQ(door.caller.minutesLeft, 240);
  EXPECT_EQ(door.time.minuteClock, fake.Seconds());
  EXPECT_NE(fake.local.find("Time left:240"), std::string::npos);
}

// Without a restart of the minute, a key at 45 seconds would be followed by a lost minute only 15
// seconds later. With it, the check at 59 seconds after the key takes nothing and the one at 60
// takes exactly one.
TEST_F(SysopBar, F2AndF3CountTheNextMinuteSixtySecondsAfterTheKey) {
  for (int key : {2, 3}) {
    SCOPED_TRACE(key);
    fake.nowMs += 45'000;
    Press(key);
    const int16_t left = door.caller.minutesLeft;
    fake.nowMs += 59'000;
    // The clock was moved by hand, so the last input is set to now; otherwise the jumps would
    // count as idle time in the check.
    door.time.lastInputTime = fake.Seconds();
    CheckTime(door);
    EXPECT_EQ(door.caller.minutesLeft, left);
    fake.nowMs += 1'000;
    CheckTime(door);
    EXPECT_EQ(door.caller.minutesLeft, left - 1);
  }
}

// The first F3 goes from 2 minutes to 1 and the visit goes on; the second takes the last minute
// and ends it with the same notice as a time limit.
TEST_F(SysopBar, F3AtTwoMinutesLeavesOneThenEndsTheVisit) {
  door.caller.minutesLeft = 2;
  Press(3);
  EXPECT_EQ(door.caller.minutesLeft, 1);
  fake.local.clear();
  auto exit = RunToExit([&] { Press(3); });
  ASSERT_TRUE(exit);
  EXPECT_NE(fake.local.find("|Time limit exceeded. Returning to the BBS.|"), std::string::npos);
}

TEST_F(SysopBar, F6ForcesTheCallerOut) {
  auto exit = RunToExit([&] { Press(6); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 0);
  EXPECT_NE(fake.local.find("|Time limit exceeded. Returning to the BBS.|"), std::string::npos);
  // The first sleep is the one checked, as leaving may add others after the notice.
  EXPECT_EQ(fake.sleeps.front(), 5000);
}

TEST_F(SysopBar, F4InLocalModeShowsItsNotice) {
  fake.FeedFunctionKey(4);
  // The "x" is meant for the notice, not the game: ReadKey gives 0 below rather than 'x'.
  fake.FeedKeys("x");
  fake.local.clear();
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_NE(fake.local.find("|There is no user on remote. Press a key to continue|"), std::string::npos);
  EXPECT_FALSE(fake.LocalKeyWaiting());  // the key closed the notice
}

TEST_F(SysopBar, F5SendsTheCallerAMessage) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.caller.name = "Ann";
  fake.FeedFunctionKey(5);
  // "@N" stands for the caller's name, so the remote side must get "Ann, time to go" and no raw
  // "@N".
  fake.FeedKeys("@N, time to go\r");
  EXPECT_EQ(ReadKey(door), 0);
  // The caller sees the wait box, then the message, never the sysop's typing.
  EXPECT_EQ(fake.remote.rfind("\x1b[10;32f.--------------.\x1b[11;32f| Please wait. |\x1b[12;32f`--------------'", 0),
            0u);
  EXPECT_NE(fake.remote.find("|Ann, time to go|"), std::string::npos);
  EXPECT_EQ(fake.remote.find("@N"), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[15;1f|  Enter a one-line message for the user."), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[16;3f@"), std::string::npos);  // the echo, local only
  // The sysop's typing is kept off the caller's line, so the port has to be in place again once
  // the message is done.
  EXPECT_EQ(door.caller.comPort, 1);
  EXPECT_EQ(fake.sleeps.back(), 3000);
}

TEST_F(SysopBar, F5ShowsTheSysopItsEntryBoxLocally) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  fake.FeedFunctionKey(5);
  fake.FeedKeys("\x1b");
  fake.local.clear();
  EXPECT_EQ(ReadKey(door), 0);
  const std::string shown =
      "\x1b[10;32f.--------------.\x1b[11;32f| Please wait. |\x1b[12;32f`--------------'"
      "\x1b[14;1f.-----------------------------------------------------------------------------."
      "\x1b[15;1f|  Enter a one-line message for the user. Press RETURN to send, ESC to abort. |"
      "\x1b[16;1f|                                                                             |"
      "\x1b[17;1f`-----------------------------------------------------------------------------'"
      "\x1b[16;3f";
  // Only the start is compared, because the repaint after ESC follows in the same output.
  EXPECT_EQ(fake.local.substr(0, shown.size()), shown);
  EXPECT_EQ(fake.remote.find("Enter a one-line"), std::string::npos);
}

TEST_F(SysopBar, F5WithEscapeSendsNothingAndRepaintsTheRows) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  // Column and row count from 0, so this mark is on terminal row 13, between the two boxes (rows
  // 10-12 and 14-17) but inside the block that is repainted.
  PutDisplay(door, '#', 40, 12);
  Redraw(door);
  fake.FeedFunctionKey(5);
  fake.FeedKeys("abc\x1b");
  // The earlier Redraw has already sent the mark; after this clear, a "#" can come only from the
  // repaint.
  fake.remote.clear();
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(fake.remote.find("abc"), std::string::npos);
  // A sent message is followed by a pause, so no sleep at all means that nothing was sent.
  EXPECT_TRUE(fake.sleeps.empty());
  EXPECT_NE(fake.remote.find("\x1b[10;1f"), std::string::npos);  // rows 9-16 sent again
  EXPECT_NE(fake.remote.find("#"), std::string::npos);
}

TEST_F(SysopBar, ChatEchoesBothSidesUntilTheSysopsEscape) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.caller.lineFeeds = true;
  PutDisplay(door, '@', 10, 10);
  fake.FeedFunctionKey(4);
  fake.FeedKeys("hi");
  // A function key arrives as a NUL and a second byte. The length is given because a plain C
  // string would end at the NUL.
  fake.FeedKeys(std::string("\0;", 2));  // F1 in chat does nothing
  fake.FeedRemote("yo\x1b\b");
  // The sysop's ESC comes a second later, so that both sides' typing is handled before the chat
  // ends. The caller's own ESC above must not end it.
  fake.FeedKeysAt(fake.Seconds() + 1, "\x1b");
  fake.local.clear();
  EXPECT_EQ(ReadKey(door), 0);
  EXPECT_EQ(door.sysopBarPage, 0);
  EXPECT_NE(fake.local.find("** Press ESCape to end Chat mode.\n"), std::string::npos);
  EXPECT_NE(fake.remote.find("\r\nThe Sysop is here! Chat mode engaged.\r\n"), std::string::npos);
  // One local key and one byte from the caller in each pass.
  EXPECT_NE(fake.remote.find("hyio\x1b\b \b"), std::string::npos);
  // Afterwards the game screen is sent again.
  EXPECT_NE(fake.remote.find("\x1b[11;11f@"), std::string::npos);
}

// Nothing in the chat waits for the clock: an idle chat sleeps until a key
// (at most a minute at a time), not from second to second.
TEST_F(SysopBar, AnIdleChatSleepsUntilAKey) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  fake.FeedFunctionKey(4);
  fake.FeedKeysAt(fake.Seconds() + 600, "\x1b");
  EXPECT_EQ(ReadKey(door), 0);
  // 600 seconds at up to 60 a wait make 10 waits, with one to spare; waking each second would take
  // hundreds.
  EXPECT_LE(fake.idleWaits, 11);
  for (const auto& until : fake.idleUntil) EXPECT_FALSE(until);
}

TEST_F(SysopBar, TheCallersControlsInTheChatActOnlyOnTheCallersScreen) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.caller.lineFeeds = true;
  fake.FeedFunctionKey(4);
  // A window title, a write to the clipboard, TAB and ^A, CP437 and a
  // UTF-8-encoded CSI, then the editing keys: DEL and Backspace erase alike.
  const std::string typed = "\x1b]0;owned\a\x1b]52;c;b3duZWQ=\a\t\x01ok\xc2\x9b\x81\x7f\b\r";
  fake.FeedRemote(typed);
  fake.FeedKeysAt(fake.Seconds() + 1, "\x1b");
  EXPECT_EQ(ReadKey(door), 0);
  const std::string banner = "The Sysop is here! Chat mode engaged.";
  // On the sysop's screen the ESC, BEL, TAB and ^A bytes each turn into \xfe, which leaves the
  // sequences as harmless text, while bytes from 128 up pass unchanged. DEL and Backspace both
  // become "\b \b".
  EXPECT_NE(fake.local.find(banner + "\n\xfe]0;owned\xfe\xfe]52;c;b3duZWQ=\xfe\xfe\xfeok\xc2\x9b\x81\b \b\b \b\n\x1b[2J"),
            std::string::npos)
      << fake.local;
  // The caller's own screen gets the same controls back as typed, and the final CR as CR LF.
  EXPECT_NE(fake.remote.find(banner + "\r\n\x1b]0;owned\a\x1b]52;c;b3duZWQ=\a\t\x01ok\xc2\x9b\x81\b \b\b \b\r\n\x1b[2J\x1b[H"),
            std::string::npos);
}

TEST_F(SysopBar, ChatEndsWhenTheCarrierDrops) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  fake.FeedFunctionKey(4);
  fake.onStatus = [](FakePlatform& f) {
    // The carrier holds for the first 40 calls so that the chat is under way when it drops.
    if (f.int14Calls.size() > 40) f.carrier = false;
  };
  // The chat ends; the next pass of the read-key routine ends the visit.
  auto exit = RunToExit([&] {
    EXPECT_EQ(ReadKey(door), 0);
    ReadKey(door);
  });
  ASSERT_TRUE(exit);
  EXPECT_NE(fake.local.find("** Carrier lost on COM1 **"), std::string::npos);
}

TEST_F(SysopBar, LeavingDuringTheMessageEntryStillReleasesTheCallersLine) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.link.watchdog = true;
  fake.FeedFunctionKey(5);
  fake.FeedKeys("hel");
  fake.FeedFunctionKey(6);  // the sysop forces the caller out mid-message
  fake.remote.clear();
  auto exit = RunToExit([&] { ReadKey(door); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(door.caller.comPort, 1);
  EXPECT_NE(fake.remote.find("Returning you to the BBS..."), std::string::npos);
  std::string functions;
  // Sends and status polls vary with the output and the waiting, so they are left out. What
  // remains must be the release of the line, each step once and in this order.
  for (const auto& call : fake.int14Calls) {
    if (call.function != kInt14Send && call.function != kInt14Status) functions += Format("%02x ", call.function);
  }
  EXPECT_EQ(functions, "14 08 05 ");
}

TEST_F(SysopBar, AMessageEntryOpenedInsideAnotherGivesTheCallerBack) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  PutDisplay(door, '#', 40, 12);
  Redraw(door);
  fake.FeedFunctionKey(5);
  fake.FeedFunctionKey(5);  // F5 again while the sysop types
  // The first ESC closes the inner entry, the second the outer one. The inner entry opens while
  // the caller is already set aside, so the port must still come back as 1 and not as the value
  // the inner one found.
  fake.FeedKeys("\x1b\x1b");
  fake.remote.clear();
  EXPECT_EQ(ReadKey(door), 0);
  ASSERT_EQ(door.caller.comPort, 1);
  // The outer entry's repaint reaches the caller; so do the caller's next key
  // and everything sent afterwards.
  EXPECT_NE(fake.remote.find("#"), std::string::npos);
  fake.remote.clear();
  fake.FeedRemote("?");
  EXPECT_EQ(ReadKey(door), '?');
  SendBoth(door, "x");
  EXPECT_EQ(fake.remote, "x");
}

// A platform whose caller hangs up as soon as the scripted keys have run out.
struct HangsUpWhenKeysRunOut : FakePlatform {
  // Stays false in the cases that end by a key or the clock, since their keys run out too and
  // would otherwise count as a hang-up.
  bool armed = false;
  bool HangupPending() override { return hangup || (armed && keys.empty()); }
};

// Leaves the visit from two entries deep in three ways, each with a fresh platform and door, as an
// exit ends the use of the old ones. A case without an arrange function is the hang-up.
TEST(SysopMessage, LeavingFromAnInnerEntryStillReleasesTheCallersLine) {
  struct Case {
    const char* name;
    void (*arrange)(FakePlatform&, Door&);
    const char* localShows;
  };
  const Case cases[] = {
      {"F6", [](FakePlatform& f, Door&) { f.FeedFunctionKey(6); }, "|Time limit exceeded. Returning to the BBS.|"},
      {"time limit", [](FakePlatform&, Door& d) { d.caller.minutesLeft = 1; },
       "|Time limit exceeded. Returning to the BBS.|"},
      {"hang-up", nullptr, "** Carrier lost on COM1 **"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HangsUpWhenKeysRunOut fake;
    fake.armed = c.arrange == nullptr;
    Door door{fake};
    AttachSysopKeys(door);
    StartClock(door);
    door.caller.comPort = 1;
    door.caller.doorMode = kDoorSys;
    door.link.watchdog = true;
    fake.FeedFunctionKey(5);
    fake.FeedKeys("hi");
    fake.FeedFunctionKey(5);
    fake.FeedKeys("yo");
    // Runs after the script is fed, so F6 comes last and is pressed inside the inner entry.
    if (c.arrange != nullptr) c.arrange(fake, door);
    auto exit = RunToExit([&] { ReadKey(door); });
    ASSERT_TRUE(exit);
    EXPECT_NE(fake.local.find(c.localShows), std::string::npos);
    EXPECT_EQ(door.caller.comPort, 1);
    EXPECT_NE(fake.remote.find("Returning you to the BBS..."), std::string::npos);
    std::string functions;
    for (const auto& call : fake.int14Calls) {
      if (call.function != kInt14Send && call.function != kInt14Status) functions += Format("%02x ", call.function);
    }
    EXPECT_EQ(functions, "14 08 05 ");
  }
}

}  // namespace
}  // namespace skarrow

#include "visit/time_check.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "visit/input.h"

namespace skarrow {
namespace {

struct TimeCheck : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  TimeCheck() {
    SetUpLocalCaller(door);
  }
  // Moves the clock on and keeps the caller active, then runs the check.
  void After(int seconds) {
    fake.nowMs += seconds * 1000LL;
    door.time.lastInputTime = fake.Seconds();
    CheckTime(door);
  }
  bool Warned() const { return fake.local.find("WARNING: 5 minutes left") != std::string::npos; }
};

TEST_F(TimeCheck, MinuteIsCountedAtSixtySecondsNotFiftyNine) {
  After(59);
  EXPECT_EQ(door.caller.minutesLeft, 240);
  After(1);
  EXPECT_EQ(door.caller.minutesLeft, 239);
  EXPECT_EQ(door.time.doorMinutes, 1);
  EXPECT_EQ(door.time.minuteClock, fake.Seconds());
  EXPECT_NE(fake.local.find("Door time:1  "), std::string::npos);  // the bar was redrawn
}

TEST_F(TimeCheck, TheNextCheckIsTheNearerOfTheMinuteAndTheInactivityLimit) {
  const struct {
    const char* what;
    int32_t minuteClock, lastInput, next;  // seconds from now
  } cases[] = {
      {"a fresh minute", 0, 0, 60},
      {"half a minute gone", -30, 0, 30},
      {"170 s without a key", -30, -170, 11},
      {"a key just now, a second to the minute", -59, 0, 1},
      {"the clock set back an hour", 3600, 3600, 3660},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    door.time.currentTime = fake.Seconds();
    door.time.minuteClock = fake.Seconds() + c.minuteClock;
    door.time.lastInputTime = fake.Seconds() + c.lastInput;
    EXPECT_EQ(NextTimeCheck(door), fake.Seconds() + c.next);
  }
}

TEST_F(TimeCheck, OneMinuteAtMostPerCall) {
  After(150);
  EXPECT_EQ(door.caller.minutesLeft, 239);
  After(59);
  EXPECT_EQ(door.caller.minutesLeft, 239);  // the next minute began at the late call
}

TEST_F(TimeCheck, WarningAtFiveThenTheLimit) {
  door.caller.minutesLeft = 6;
  After(60);
  EXPECT_EQ(door.caller.minutesLeft, 5);
  EXPECT_TRUE(Warned());
  EXPECT_NE(fake.local.find("|WARNING: 5 minutes left|"), std::string::npos);
  EXPECT_EQ(fake.sleeps.back(), 5000);
  for (int i = 0; i < 4; ++i) After(60);
  EXPECT_EQ(door.caller.minutesLeft, 1);
  fake.local.clear();
  auto exit = RunToExit([&] { After(60); });
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 0);
  EXPECT_NE(fake.local.find("|Time limit exceeded. Returning to the BBS.|"), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[2J\n\n"), std::string::npos);
}

TEST_F(TimeCheck, TimeLimitExitSendsTheBarTheBoxAndTheClearInThisOrder) {
  door.caller.comPort = 1;
  door.caller.doorMode = kDoorSys;
  door.caller.name = "Bob";
  door.caller.minutesLeft = 1;
  fake.nowMs += 60'000;
  ASSERT_TRUE(RunToExit([&] { CheckTime(door); }));
  const std::string blank = "                                            ";
  const std::string box =
      "\x1b[13;21f,------------------------------------------.\x1b[14;21f|Time limit exceeded. Returning to the BBS.|"
      "\x1b[15;21f`------------------------------------------'"
      "\x1b[13;21f" + blank + "\x1b[14;21f" + blank + "\x1b[15;21f" + blank;
  EXPECT_EQ(fake.local,
            "\x1b[7m\x1b[25;1f Bob                    Time left:0    Door time:1          F1] More       1of3\x1b[0m" + box +
                "\x1b[2JReturning you to the BBS...\n\n");
  // The caller's clear also homes the cursor; the local console adds that itself.
  EXPECT_EQ(fake.remote, box + "\x1b[2J\x1b[HReturning you to the BBS...\r\r");
  EXPECT_EQ(fake.sleeps, std::vector<int>{5000});
}

TEST_F(TimeCheck, NoWarningWhenStartingAtFiveOrBelow) {
  door.caller.minutesLeft = 5;
  for (int i = 0; i < 4; ++i) After(60);
  EXPECT_FALSE(Warned());
  EXPECT_TRUE(RunToExit([&] { After(60); }));
}

TEST_F(TimeCheck, ZeroMinutesEndsAtTheFirstCountedMinute) {
  door.caller.minutesLeft = 0;
  After(59);
  EXPECT_TRUE(RunToExit([&] { After(1); }));
  EXPECT_EQ(door.caller.minutesLeft, -1);
}

TEST_F(TimeCheck, WarningComesAgainOnlyAfterTheCountRoseAboveFive) {
  door.caller.minutesLeft = 6;
  After(60);
  fake.local.clear();
  door.caller.minutesLeft = 7;  // the sysop gave two minutes
  After(60);
  After(60);
  EXPECT_TRUE(Warned());

  fake.local.clear();
  door.caller.minutesLeft = 6;  // one minute more only: the flag is still set
  After(60);
  EXPECT_EQ(door.caller.minutesLeft, 5);
  EXPECT_FALSE(Warned());
}

TEST_F(TimeCheck, InactivityAllowsOneHundredEightySecondsNotMore) {
  const int32_t start = fake.Seconds();
  door.time.minuteClock = start + 1000;  // keep minutes out of the way
  fake.nowMs = (start + 180) * 1000LL;
  CheckTime(door);
  fake.nowMs += 1000;
  fake.local.clear();
  auto exit = RunToExit([&] { CheckTime(door); });
  ASSERT_TRUE(exit);
  EXPECT_NE(fake.local.find("|No user input for 3 minutes. Returning to the BBS.|"), std::string::npos);
  EXPECT_NE(fake.local.find("\x1b[13;16f,"), std::string::npos);  // the box at column 15, row 12
}

TEST_F(TimeCheck, ClockGoingBackCountsNothingUntilItCatchesUp) {
  fake.nowMs -= 3600 * 1000LL;
  CheckTime(door);
  EXPECT_EQ(door.caller.minutesLeft, 240);
  fake.nowMs += 3600 * 1000LL + 181 * 1000LL;
  EXPECT_TRUE(RunToExit([&] { CheckTime(door); }));
}

// The wall clock steps (an NTP correction, a virtual machine resumed); the
// caller's time is measured on a clock that does not. A caller who types
// every 5 s plays on through a step forward, and through a step either way
// the minutes run out on time and an idle caller is sent back 181 s after
// the last key.
TEST(TimeCheckWallClock, AStepOfTheWallClockChangesNoLimit) {
  const struct {
    const char* what;
    int64_t step;  // seconds, at a key 10 s into the visit
    bool typing;   // a key every 5 s, else none after that one
    int16_t minutes;
    const char* notice;
    int32_t noticeAt;  // seconds from the start
  } cases[] = {
      {"two hours forward, typing", 7200, true, 2, "|Time limit exceeded. Returning to the BBS.|", 120},
      {"an hour back, typing", -3600, true, 2, "|Time limit exceeded. Returning to the BBS.|", 120},
      {"two hours forward, idle", 7200, false, 240, "|No user input for 3 minutes. Returning to the BBS.|", 191},
      {"an hour back, idle", -3600, false, 240, "|No user input for 3 minutes. Returning to the BBS.|", 191},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    Door door{fake};
    SetUpLocalCaller(door);
    door.caller.minutesLeft = c.minutes;
    const int32_t start = fake.Seconds();
    fake.FeedKeysAt(start + 10, "x");
    const auto exit = RunToExit([&] {
      for (;;) {
        if (c.typing) fake.FeedKeysAt(fake.Seconds() + 5, "x");
        ReadKey(door);
        if (fake.Seconds() == start + 10 && fake.wallStepMs == 0) fake.StepWallClock(c.step);
      }
    });
    ASSERT_TRUE(exit.has_value());
    EXPECT_NE(fake.local.find(c.notice), std::string::npos) << fake.local;
    // The check that ended the visit.
    EXPECT_EQ(door.time.currentTime - start, c.noticeAt);
    EXPECT_EQ(fake.WallSeconds() - fake.Seconds(), c.step);
  }
}

}  // namespace
}  // namespace skarrow

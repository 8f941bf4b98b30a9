/*
 * Runs the door's exit routine against a fake platform and checks the traces it leaves: local
 * text, bytes sent to the caller, INT 14 calls, sleeps and the clock. A test sets the caller's
 * mode, port and link, then leaves; the program exit is caught, so the state can be examined
 * afterwards.
 */
#include "visit/exit.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "support/fake_platform.h"
#include "text/format.h"

namespace skarrow {
namespace {

struct ExitRoutine : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  ProgramExit Leave() {
    auto exit = RunToExit([&] { ExitDoor(door); });
    // A missing exit does not stop the test here; the -1 then fails a caller's check for code 0
    // instead of an empty optional being read.
    EXPECT_TRUE(exit);
    return exit.value_or(ProgramExit{-1});
  }
  std::string Functions() const {
    std::string f;
    for (const auto& call : fake.int14Calls) {
      if (call.function != kInt14Send) f += Format("%02x ", call.function);
    }
    return f;
  }
};

TEST_F(ExitRoutine, LocalModeEndsWithTwoLineEndsAndNoSerialCall) {
  door.caller.doorMode = kLocal;
  door.link.watchdog = true;
  EXPECT_EQ(Leave().code, 0);
  EXPECT_EQ(fake.local, "\n\n");
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(ExitRoutine, NoModeYetHasNoReturnLine) {
  EXPECT_EQ(Leave().code, 0);
  EXPECT_EQ(fake.local, "\n\n");
}

TEST_F(ExitRoutine, CommandLineModeWithComZeroSaysReturningLocallyOnly) {
  door.caller.doorMode = kCmdLine;
  Leave();
  EXPECT_EQ(fake.local, "Returning you to the BBS...\n\n");
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(ExitRoutine, FossilWithWatchdogSwitchesItOffFirst) {
  door.caller.doorMode = kDoorSys;
  door.caller.comPort = 1;
  door.caller.lineFeeds = true;
  door.link.watchdog = true;
  EXPECT_EQ(Leave().code, 0);
  EXPECT_EQ(fake.local, "** FOSSIL carrier watchdog disabled **\nReturning you to the BBS...\n\n");
  EXPECT_EQ(fake.sleeps, std::vector<int>{2000});
  ASSERT_FALSE(fake.int14Calls.empty());
  EXPECT_EQ(fake.int14Calls.front().function, kInt14Watchdog);
  EXPECT_EQ(fake.int14Calls.front().al, 0);
  // Hex function numbers in call order, sends left out: watchdog off, then 08 to flush the output,
  // then 05 to release the driver.
  EXPECT_EQ(Functions(), "14 08 05 ");
  EXPECT_EQ(fake.remote, "Returning you to the BBS...\r\n\r\n");
}

TEST(ExitRoutineWatchdog, ItsMessageKeepsItsPauseWhereverTheSysopCanReadIt) {
  struct Case {
    const char* what;
    bool screenSeen;
    bool hangup;
    int pausedSeconds;
  };
  const Case cases[] = {
      {"a local screen, the caller still there", true, false, 2},
      {"a local screen, the caller hung up", true, true, 2},
      {"nobody sees the local screen", false, false, 2},
      {"nobody sees it and the caller hung up", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.consolePresent = c.screenSeen;
    fake.hangup = c.hangup;
    Door door{fake};
    door.caller.doorMode = kDoorSys;
    door.caller.comPort = 1;
    door.link.watchdog = true;
    const int32_t start = fake.Seconds();
    EXPECT_TRUE(RunToExit([&] { ExitDoor(door); }));
    EXPECT_EQ(fake.Seconds() - start, c.pausedSeconds);
    // `sleeps` holds the request and the clock what really passed: 2000 ms is asked for in each
    // case, yet no time goes by when nobody watches and the caller is gone.
    EXPECT_EQ(fake.sleeps, std::vector<int>{2000});
    EXPECT_EQ(fake.remote, "Returning you to the BBS...\r\r");
  }
}

TEST_F(ExitRoutine, BiosModeSendsTheLineByteByByteAndNothingElse) {
  door.caller.doorMode = kStandard;
  door.caller.comPort = 2;
  door.link.useFossil = false;
  door.link.watchdog = true;
  Leave();
  EXPECT_EQ(Functions(), "");
  EXPECT_EQ(fake.remote, "Returning you to the BBS...\r\r");
  // The serial calls number ports from 0, so COM port 2 is port 1.
  EXPECT_EQ(fake.int14Calls.front().port, 1);
}

TEST_F(ExitRoutine, LockedBaudDrainWaitsForClearToSendButNotForEver) {
  door.caller.doorMode = kStandard;
  door.caller.comPort = 1;
  door.link.useFossil = false;
  door.link.lockedBaud = true;
  fake.clearToSend = false;
  // Clear to send stays false throughout, so returning at all proves that the wait is bounded; 03
  // is the status poll.
  EXPECT_EQ(Leave().code, 0);
  EXPECT_NE(Functions().find("03 "), std::string::npos);
  EXPECT_EQ(Functions().find("05"), std::string::npos);
}

TEST_F(ExitRoutine, ReleasesTheRoomRecords) {
  door.items.triggers[3] = std::make_unique<TriggerRecord>();
  door.items.monsters[0] = std::make_unique<MonsterPede>();
  Leave();
  // The fixture's door is still alive, so the empty slots are the routine's doing and not the
  // destructor's.
  EXPECT_FALSE(door.items.triggers[3]);
  EXPECT_FALSE(door.items.monsters[0]);
}

}  // namespace
}  // namespace skarrow

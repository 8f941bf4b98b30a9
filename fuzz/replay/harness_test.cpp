// The fuzz runs' own rules must fire: a run that ignores the hang-up, one
// that takes too long to leave after it, and one that ends with another exit
// code are failures.

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "harness/fuzz_door.h"

namespace skarrow::fuzz {
namespace {

void Replay(const std::function<void(FuzzRun&)>& body) {
  FuzzRun run(10);
  try {
    run.Run([&] { body(run); });
  } catch (const ProgramExit&) {
  }
}

void IgnoresTheHangUp() {
  Replay([](FuzzRun& run) {
    for (;;) run.fake.IdleWait(std::nullopt, true);
  });
}

void LeavesSlowly() {
  Replay([](FuzzRun& run) {
    while (!run.fake.HungUp()) run.fake.IdleWait(std::nullopt, true);
    run.fake.SleepThroughHangup(5000);
    run.fake.Terminate(0);
  });
}

void EndsWithAnError() {
  Replay([](FuzzRun& run) { run.fake.Terminate(1); });
}

TEST(FuzzHarness, RunsThatDoNotEndAsTheProgramMustFail) {
  EXPECT_NONFATAL_FAILURE(IgnoresTheHangUp(), "still running 2000 steps after the caller hung up");
  EXPECT_NONFATAL_FAILURE(LeavesSlowly(), "took 5000 ms to end after the caller hung up");
  EXPECT_NONFATAL_FAILURE(EndsWithAnError(), "ended with exit code 1");
}

}  // namespace
}  // namespace skarrow::fuzz

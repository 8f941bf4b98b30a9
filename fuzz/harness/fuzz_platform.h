#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/fake_platform.h"

namespace skarrow::fuzz {

// The fake platform with a bound on the work of one run. Every wait (a pause,
// an idle wait of a polling loop), every status query of the caller's line
// and every clock reading is a step;
// when `budget` steps have been taken the caller hangs up, so the program
// leaves through its own exit routine. A program that is still running
// `kGraceSteps` steps after that hang-up breaks the no-hang rule.
//
// The caller's bytes wake an idle wait that reads the line only once
// start-up has chosen the caller's line (a local game does not watch the
// line: without this the wait would return at once for ever). The caller's
// line keeps what is sent (`remote`) but not the list of calls, which a long
// run would fill for nothing.
class FuzzPlatform : public FakePlatform {
 public:
  static constexpr int kGraceSteps = 2000;

  explicit FuzzPlatform(int budget) : budget_(budget), afterInput_(budget) {}

  // Hang up once `steps` steps have passed with no key and no caller's byte
  // left to come: a run lasts about as long as its input.
  void EndAfterInput(int steps) { afterInput_ = steps; }

  // Hangs up now: the signal and the lost carrier, as a caller's hang-up.
  void HangUp();
  bool HungUp() const { return hungUpAtMs_ >= 0; }
  int64_t HungUpAtMs() const { return hungUpAtMs_; }
  int Steps() const { return steps_; }

  int64_t ClockMs() override;
  int64_t WallSeconds() override;
  void SleepMs(int milliseconds) override;
  void SleepUntilMs(int64_t dueMs) override;
  void SleepThroughHangup(int milliseconds) override;
  void IdleWait(std::optional<int32_t> until, bool callerInput) override;
  uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) override;

 private:
  void Step();

  int budget_;
  int afterInput_;
  int steps_ = 0;
  int stepsWithoutInput_ = 0;
  int64_t hungUpAtMs_ = -1;
  int hungUpAtStep_ = 0;
};

}  // namespace skarrow::fuzz

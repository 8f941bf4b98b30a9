/*
 * Bounds a run by counting steps. The overridden waits, clock readings and line status queries
 * call Step before the fake does its part; Step hangs the caller up at a limit and later reports a
 * program that has not left.
 */
#include "harness/fuzz_platform.h"


#include "harness/fuzz_target.h"

namespace skarrow::fuzz {

void FuzzPlatform::HangUp() {
  // Step calls this again on every step past the limit. Without the early return the grace count
  // would restart each time and never run out.
  if (HungUp()) return;
  hangup = true;
  carrier = false;
  hungUpAtMs_ = nowMs;
  hungUpAtStep_ = steps_;
}

void FuzzPlatform::Step() {
  ++steps_;
  if (keys.empty() && remoteInput.empty()) ++stepsWithoutInput_;
  // With a budget of 10 the hang-up comes at step 10 and the failure at step 2010. Until
  // EndAfterInput is called the second limit equals the budget, so it cannot fire earlier.
  if (steps_ >= budget_ || stepsWithoutInput_ >= afterInput_) HangUp();
  if (HungUp() && steps_ - hungUpAtStep_ >= kGraceSteps) {
    FuzzFailure("the program is still running " + std::to_string(kGraceSteps) +
                " steps after the caller hung up");
  }
}

int64_t FuzzPlatform::ClockMs() {
  Step();
  return FakePlatform::ClockMs();
}

int64_t FuzzPlatform::WallSeconds() {
  Step();
  return FakePlatform::WallSeconds();
}

void FuzzPlatform::SleepMs(int milliseconds) {
  Step();
  FakePlatform::SleepMs(milliseconds);
}

void FuzzPlatform::SleepUntilMs(int64_t dueMs) {
  Step();
  FakePlatform::SleepUntilMs(dueMs);
}

void FuzzPlatform::SleepThroughHangup(int milliseconds) {
  Step();
  FakePlatform::SleepThroughHangup(milliseconds);
}

void FuzzPlatform::IdleWait(std::optional<int32_t> until, bool callerInput) {
  Step();
  const bool lineWatched = !lineChoices.empty() && !lineDropped;
  FakePlatform::IdleWait(until, callerInput && lineWatched);
}

uint16_t FuzzPlatform::Int14(uint8_t function, uint8_t al, uint16_t port) {
  const bool waiting = !remoteInput.empty() && remoteInput.front().atMs <= nowMs;
  switch (function) {
    case kInt14Send:
      if (SendReachesCaller()) remote.push_back(static_cast<char>(al));
      return 0x6000;
    case kInt14Receive: {
      if (!waiting) return 0x8000;
      const uint8_t byte = remoteInput.front().byte;
      remoteInput.pop_front();
      return byte;
    }
    case kInt14Status: {
      Step();
      uint16_t status = 0x6000;
      if (waiting) status |= kStatusDataReady;
      if (carrier) status |= kStatusCarrier;
      if (clearToSend) status |= kStatusClearToSend;
      return status;
    }
    default:
      return FakePlatform::Int14(function, al, port);
  }
}

}  // namespace skarrow::fuzz

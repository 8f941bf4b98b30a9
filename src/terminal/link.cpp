#include "terminal/link.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "text/format.h"

namespace skarrow {

namespace {

// COMn is port n - 1 of the serial services.
uint16_t Port(const Door& door) { return static_cast<uint16_t>(door.caller.comPort - 1); }

uint16_t Call(Door& door, uint8_t function, uint8_t al) {
  return door.platform.Int14(function, al, Port(door));
}

// How long draining waits for clear-to-send before it gives up. A line whose
// modem never raises CTS must not hold the door (or its exit) for ever.
constexpr int kClearToSendSeconds = 10;

}  // namespace

bool link_open(Door& door) {
  if (door.caller.comPort == 0) return false;
  const uint16_t answer = Call(door, kInt14Init, 0);
  if (answer != kFossilSignature) {
    door.platform.WriteLocal("\a** FOSSIL initialization failed!\n");
    door.platform.WriteLocal(Format("Technical arcanum: INT 14h func 04h, bioscom() returncode %xh\n", answer));
    door.platform.WriteLocal("In plain English:  Hey, where's the FOSSIL?!\n");
    door.platform.WriteLocal("I guess Im stuck with the BIOS routines. <grumble><grumble> **\n");
    const std::string problem = door.platform.LineProblem();
    LogError(door, "line", Format("FOSSIL initialization failed, returncode %xh", answer),
             problem.empty() ? std::string() : " problem=" + LogText(problem));
    door.platform.SleepMs(kErrorPauseMs);
    return false;
  }
  if (door.link.lockedBaud) Call(door, kInt14FlowControl, 0);
  return true;
}

void link_close(Door& door) {
  if (door.caller.comPort == 0) return;
  Call(door, kInt14Release, 0);
}

void link_send(Door& door, uint8_t byte) {
  if (door.caller.comPort == 0) return;
  Call(door, kInt14Send, byte);
}

uint16_t link_status(Door& door) {
  // Local operation never asks; answer as an idle line with its carrier up.
  if (door.caller.comPort == 0) return kStatusCarrier | kStatusClearToSend;
  return Call(door, kInt14Status, 0);
}

uint8_t link_receive(Door& door) {
  if (door.caller.comPort == 0) return 0;
  return static_cast<uint8_t>(Call(door, kInt14Receive, 0) & 0xFF);
}

void link_drain(Door& door) {
  if (door.caller.comPort == 0) return;
  if (door.link.useFossil) Call(door, kInt14Drain, 0);
  if (!door.link.lockedBaud) return;
  // Wait for clear-to-send, but not for ever, and not while the line is gone.
  const int32_t start = door.platform.Now();
  for (;;) {
    const uint16_t status = link_status(door);
    if ((status & kStatusClearToSend) != 0) return;
    if ((status & kStatusCarrier) == 0 || door.platform.HangupPending()) return;
    const int32_t waited = door.platform.Now() - start;
    if (waited < 0 || waited >= kClearToSendSeconds) return;
    door.platform.SleepMs(5);
  }
}

void link_watchdog(Door& door, bool on) {
  if (door.caller.comPort == 0) return;
  Call(door, kInt14Watchdog, on ? 1 : 0);
}

}  // namespace skarrow

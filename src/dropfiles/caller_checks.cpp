#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "dropfiles/drop_files.h"
#include "terminal/output.h"
#include "text/format.h"
#include "visit/exit.h"
#include "visit/input.h"

namespace skarrow {

namespace {

constexpr int kCountdownStart = 11;
constexpr int32_t kDiagnosticKeyWaitSeconds = kMinuteSeconds;

}  // namespace

void RunCallerCheck(Door& door, CallerCheck check) {
  switch (check) {
    case CallerCheck::None:
      break;
    case CallerCheck::AnsiQuestion:
      AskAnsiQuestion(door);
      break;
    case CallerCheck::CarrierTest:
      CarrierTest(door);
      break;
    case CallerCheck::DiagnosticKey:
      AwaitDiagnosticKey(door);
      break;
  }
}

void AskAnsiQuestion(Door& door) {
  SendBoth(door, "\n\nYou do not have your account's ANSI graphics option turned on. This game\n");
  SendBoth(door, "requires that your terminal be able to support ANSI screen control codes.\n");
  SendBoth(door, "If it cannot, you should return to the BBS at this point.\n");
  SendBoth(door, "\nDo you wish to leave Skarrowpit and return to the BBS (Y/N)? ");
  if (AskYesNo(door)) {
    SetVisitEnd(door, VisitEnd::DeclinedAnsi);
    ExitDoor(door);
  }
}

void AwaitDiagnosticKey(Door& door) {
  SendLocal(door, "Press a key to continue..\n");
  Platform& platform = door.platform;
  const int32_t start = platform.Now();
  auto waited = [&] {
    const int32_t elapsed = platform.Now() - start;
    return elapsed < 0 || elapsed >= kDiagnosticKeyWaitSeconds;
  };
  // Only the sysop's key ends the wait; the caller's bytes wait for the game.
  while (!platform.LocalKeyWaiting() && !platform.HangupPending() && !waited()) {
    platform.IdleWait(start + kDiagnosticKeyWaitSeconds, false);
  }
  if (platform.LocalKeyWaiting() && platform.ReadLocalKey() == kExtendedKey) platform.ReadLocalKey();
}

void CarrierTest(Door& door) {
  if (door.caller.comPort == 0 || CarrierPresent(door)) return;
  Platform& platform = door.platform;
  SendLocal(door, "\nCarrier not detected. Press <SPACE> to proceed with Skarrowpit locally,\n");
  int counter = kCountdownStart;
  bool seenSecond = false;
  int32_t lastSecond = 0;
  while (counter != 0) {
    if (platform.LocalKeyWaiting()) {
      const uint8_t key = platform.ReadLocalKey();
      if (key == ' ') {
        // The sysop plays locally: the line goes back to the BBS as it was.
        door.caller.comPort = 0;
        platform.DropLine();
        LogEvent(door, "sysop key=space action=play-locally");
        return;
      }
      // An extended key goes as a whole, so its scan code can't pass for a space.
      if (key == kExtendedKey && platform.LocalKeyWaiting()) platform.ReadLocalKey();
    }
    const int32_t now = platform.Now();
    if (!seenSecond || now != lastSecond) {
      seenSecond = true;
      lastSecond = now;
      --counter;
      SendLocal(door, Format("or wait %2d seconds to exit.\r", counter));
    }
    // A hang-up signal means the BBS wants the node back now; the next wait
    // for a key finds the carrier gone and leaves.
    if (counter == 0 || platform.HangupPending()) break;
    if (!platform.LocalKeyWaiting()) platform.IdleWait(lastSecond + 1, false);
  }
}

}  // namespace skarrow

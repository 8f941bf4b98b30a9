/*
 * Turns the sysop's function keys into changes to the running visit: status bar pages, the
 * caller's minutes, chat, a message or a forced end. AttachSysopKeys stores the handler in the
 * door, and keys arrive through that pointer. F3 on the last minute and F6 both end the visit
 * through TimeUp, which leaves the ending to CheckTime.
 */
#include "sysop/function_keys.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "sysop/chat.h"
#include "sysop/message.h"
#include "terminal/screen.h"
#include "terminal/sysop_bar.h"
#include "text/format.h"
#include "visit/popup.h"
#include "visit/time_check.h"

namespace skarrow {

namespace {

// Sets the time left to 1 and lets CheckTime count a minute at once, which
// ends the visit through the time-limit notice.
void TimeUp(Door& door) {
  door.caller.minutesLeft = 1;
  door.time.minuteClock = door.time.currentTime - (kMinuteSeconds + 1);
  CheckTime(door);
}

}  // namespace

void HandleFunctionKey(Door& door, uint8_t scanCode) {
  switch (scanCode) {
    case kScanF1:
      door.sysopBarPage = static_cast<uint8_t>((door.sysopBarPage + 1) % 3);
      DrawSysopBar(door);
      break;
    case kScanF2:
      door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft + 1);
      LogEvent(door, Format("sysop key=F2 action=time minutes=%d", door.caller.minutesLeft));
      door.time.minuteClock = door.platform.Now();
      DrawSysopBar(door);
      break;
    case kScanF3:
      door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft - 1);
      LogEvent(door, Format("sysop key=F3 action=time minutes=%d", door.caller.minutesLeft));
      // From 2 the visit goes on with 1; from 1 the count drops to 0, and TimeUp puts it back to 1
      // for CheckTime to use up.
      if (door.caller.minutesLeft < 1) {
        TimeUp(door);
      } else {
        door.time.minuteClock = door.platform.Now();
        DrawSysopBar(door);
      }
      break;
    case kScanF4:
      // The port is also 0 while SysopMessage reads its line, so F4 pressed then gets this box
      // even with a remote caller.
      if (door.caller.comPort == 0) {
        LogEvent(door, "sysop key=F4 action=none");
        PopupBox(door, 10, 12, 0, "There is no user on remote. Press a key to continue");
      } else {
        LogEvent(door, "sysop key=F4 action=chat");
        SysopChat(door);
        RepaintScreen(door);
      }
      break;
    case kScanF5:
      SysopMessage(door);
      break;
    case kScanF6:
      LogEvent(door, "sysop key=F6 action=forced-exit");
      // Set first, because CheckTime inside TimeUp may not return.
      SetVisitEnd(door, VisitEnd::ForcedExit);
      TimeUp(door);
      break;
    default:
      break;
  }
}

void AttachSysopKeys(Door& door) { door.functionKeys = HandleFunctionKey; }

}  // namespace skarrow

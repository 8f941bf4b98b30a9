/*
 * Keeps the visit's clocks by polling: a CheckTime call reads the time once, counts a minute when
 * one is due, and then tests for idleness. ReadKey stamps lastInputTime from the currentTime
 * stored here, so it calls CheckTime first.
 */
#include "terminal/time_check.h"

#include "core/door.h"
#include "terminal/exit.h"
#include "terminal/output.h"
#include "terminal/popup.h"
#include "terminal/sysop_bar.h"

namespace skarrow {

namespace {

constexpr int32_t kMinute = 60;
constexpr int32_t kInactivityLimit = 180;

[[noreturn]] void EndVisit(Door& door, int column, const char* message) {
  // A positive duration makes PopupBox sleep; with 0 it would wait in ReadKey, which calls
  // CheckTime again.
  PopupBox(door, column, 12, 5, message);
  SendBoth(door, "\x1b[2J");
  ExitDoor(door);
}

}  // namespace

void CheckTime(Door& door) {
  TimeState& t = door.time;
  t.currentTime = door.platform.Now();
  // Differences are taken as signed 32-bit values: a clock that goes back
  // makes them negative, and nothing is counted until it has caught up.
  if (static_cast<int32_t>(static_cast<uint32_t>(t.currentTime) - static_cast<uint32_t>(t.minuteClock)) >=
      kMinute) {
    t.minuteClock = t.currentTime;
    door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft - 1);
    t.doorMinutes = static_cast<int16_t>(t.doorMinutes + 1);
    DrawSysopBar(door);
    // Clearing the flag above 5 lets the warning show again if the minutes are raised and run down
    // once more.
    if (door.caller.minutesLeft > 5) {
      t.warnedAtFive = false;
    } else if (door.caller.minutesLeft < 1) {
      EndVisit(door, 20, "Time limit exceeded. Returning to the BBS.");
    } else if (door.caller.minutesLeft == 5 && !t.warnedAtFive) {
      PopupBox(door, 20, 12, 5, "WARNING: 5 minutes left");
      t.warnedAtFive = true;
    }
  }
  // 180 idle seconds still pass; 181 end the visit.
  if (static_cast<int32_t>(static_cast<uint32_t>(t.currentTime) - static_cast<uint32_t>(t.lastInputTime)) >
      kInactivityLimit) {
    EndVisit(door, 15, "No user input for 3 minutes. Returning to the BBS.");
  }
}

}  // namespace skarrow

#include "visit/time_check.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "terminal/box.h"
#include "terminal/output.h"
#include "terminal/sysop_bar.h"
#include "visit/exit.h"

namespace skarrow {

namespace {

[[noreturn]] void EndVisit(Door& door, VisitEnd end, int column, const char* message) {
  SetVisitEnd(door, end);
  ShowNotice(door, column, 12, kTimeNoticeSeconds, message);
  SendBoth(door, "\x1b[2J");
  ExitDoor(door);
}

// `base` + `seconds` as the clock counts, wrapping as CheckTime's
// differences do.
int32_t SecondsAfter(int32_t base, int32_t seconds) {
  return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(seconds));
}

int32_t Since(int32_t now, int32_t then) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

}  // namespace

void CheckTime(Door& door) {
  TimeState& t = door.time;
  t.currentTime = door.platform.Now();
  // The clock is the platform's that never steps (a wall clock set forward
  // or back changes nothing here). Differences are taken as signed 32-bit
  // values, so a reading from before `minuteClock` counts nothing.
  if (Since(t.currentTime, t.minuteClock) >= kMinuteSeconds) {
    t.minuteClock = t.currentTime;
    door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft - 1);
    t.doorMinutes = static_cast<int16_t>(t.doorMinutes + 1);
    DrawSysopBar(door);
    if (door.caller.minutesLeft > kWarningMinutes) {
      t.warnedAtFive = false;
    } else if (door.caller.minutesLeft < 1) {
      EndVisit(door, VisitEnd::TimeLimit, 20, "Time limit exceeded. Returning to the BBS.");
    } else if (door.caller.minutesLeft == kWarningMinutes && !t.warnedAtFive) {
      ShowNotice(door, 20, 12, kTimeNoticeSeconds, "WARNING: 5 minutes left");
      t.warnedAtFive = true;
    }
  }
  if (Since(t.currentTime, t.lastInputTime) > kInactivitySeconds) {
    EndVisit(door, VisitEnd::Inactivity, 15, "No user input for 3 minutes. Returning to the BBS.");
  }
}

int32_t NextTimeCheck(const Door& door) {
  const TimeState& t = door.time;
  const int32_t minute = SecondsAfter(t.minuteClock, kMinuteSeconds);
  const int32_t inactive = SecondsAfter(t.lastInputTime, kInactivitySeconds + 1);
  // The nearer of the two as seen from now (a clock set back puts both far
  // ahead, and the wait is then the platform's longest).
  return Since(minute, t.currentTime) <= Since(inactive, t.currentTime) ? minute : inactive;
}

}  // namespace skarrow

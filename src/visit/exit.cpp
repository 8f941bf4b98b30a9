#include "visit/exit.h"

#include <cstdlib>

#include "core/door.h"
#include "core/event_log.h"
#include "core/items.h"
#include "core/rules.h"
#include "terminal/link.h"
#include "terminal/output.h"

namespace skarrow {

void ExitDoor(Door& door) {
  // The last line of the log goes first, before any pause that a second
  // hang-up signal would cut short.
  LogVisitEnd(door);
  door.activity = Activity::Leaving;
  // The planes live in the door itself and go with it.
  ReleaseRoomRecords(door);
  // Leaving while the sysop typed a message: the caller's line is still there.
  GiveBackCallersPort(door);
  const bool remote = door.caller.comPort != 0;
  if (remote && door.link.watchdog && door.link.useFossil) {
    link_watchdog(door, false);
    SendLocal(door, "** FOSSIL carrier watchdog disabled **\n");
    // The pause lets the sysop read the message, so a caller's hang-up does
    // not cut it; with nobody to see the local screen it is an ordinary pause,
    // which a hang-up ends at once.
    if (door.platform.LocalScreenSeen()) {
      door.platform.SleepThroughHangup(kPauseMs);
    } else {
      door.platform.SleepMs(kPauseMs);
    }
  }
  if (door.caller.doorMode != kLocal && door.caller.doorMode != kNoMode) {
    SendBoth(door, "Returning you to the BBS...");
  }
  SendBoth(door, "\n\n");
  link_drain(door);
  if (remote && door.link.useFossil) link_close(door);
  door.platform.Terminate(0);
  std::abort();  // Terminate does not return
}

void GiveBackCallersPort(Door& door) {
  if (door.portDuringMessage == 0) return;
  door.caller.comPort = door.portDuringMessage;
  door.portDuringMessage = 0;
}

}  // namespace skarrow

#include "control/exit.h"

#include <cstdlib>

#include "control/door.h"
#include "sysop/sysop_bar.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "world/items.h"

namespace skarrow {

void ExitDoor(Door& door) {
  // The planes live in the door itself and go with it.
  ReleaseRoomRecords(door);
  // Leaving while the sysop typed a message: the caller's line is still there.
  GiveBackCallersPort(door);
  const bool remote = door.caller.comPort != 0;
  if (remote && door.link.watchdog && door.link.useFossil) {
    link_watchdog(door, false);
    SendLocal(door, "** FOSSIL carrier watchdog disabled **\n");
    door.platform.SleepMs(2000);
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

}  // namespace skarrow

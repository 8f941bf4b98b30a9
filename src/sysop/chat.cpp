#include "sysop/chat.h"

#include "core/door.h"
#include "core/rules.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "visit/input.h"

namespace skarrow {

void SysopChat(Door& door) {
  const Activity before = door.activity;
  door.activity = Activity::Chat;
  SendBoth(door, "\x1b[2J");
  SendLocal(door, "** Press ESCape to end Chat mode.\n");
  SendBoth(door, "\nThe Sysop is here! Chat mode engaged.\n");
  uint8_t lastLocal = 0;
  for (;;) {
    bool active = false;
    if (door.platform.LocalKeyWaiting()) {
      active = true;
      lastLocal = door.platform.ReadLocalKey();
      if (lastLocal == kExtendedKey) {
        if (door.platform.LocalKeyWaiting()) door.platform.ReadLocalKey();
      } else if (lastLocal != kEscape) {
        SendCharBoth(door, lastLocal);
      }
    }
    if (RemoteByteWaiting(door)) {
      active = true;
      // The caller's ESC is echoed like any other byte, but only the caller's
      // own terminal acts on it: the sysop sees the caller's controls as text.
      SendCallerCharBoth(door, link_receive(door));
      // Every byte from the caller counts as the caller's input, so a long
      // chat is not followed by the inactivity exit.
      door.time.lastInputTime = door.platform.Now();
    }
    if (lastLocal == kEscape) break;
    if (!CarrierPresent(door)) break;
    // Nothing in the chat counts time: only a key or a hang-up ends the wait.
    if (!active) door.platform.IdleWait(std::nullopt, true);
  }
  // The sysop's keys count as well: the chat itself was activity.
  door.time.lastInputTime = door.platform.Now();
  door.activity = before;
}

}  // namespace skarrow

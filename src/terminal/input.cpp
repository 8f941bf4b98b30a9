#include "terminal/input.h"

#include "core/door.h"
#include "core/rules.h"
#include "platform/ascii.h"
#include "terminal/exit.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "terminal/time_check.h"

namespace skarrow {

namespace {

[[noreturn]] void CarrierLost(Door& door) {
  // A hang-up during a message entry names the caller's real port.
  GiveBackCallersPort(door);
  SendBoth(door, "\x1b[2J");
  SendLocal(door, Format("** Carrier lost on COM%d **\n", door.caller.comPort));
  ExitDoor(door);
}

}  // namespace

bool CarrierPresent(Door& door) {
  // A hang-up signal ends the visit like a dropped carrier, in every mode.
  if (door.platform.HangupPending()) return false;
  if (door.caller.comPort == 0) return true;
  return (link_status(door) & kStatusCarrier) != 0;
}

bool RemoteByteWaiting(Door& door) { return (link_status(door) & kStatusDataReady) != 0; }

bool KeyWaiting(Door& door) {
  CheckTime(door);
  if (door.platform.LocalKeyWaiting()) return true;
  return door.caller.comPort != 0 && RemoteByteWaiting(door);
}

uint8_t ReadKey(Door& door) {
  for (;;) {
    CheckTime(door);
    if (!CarrierPresent(door)) CarrierLost(door);
    if (door.platform.LocalKeyWaiting()) {
      const uint8_t key = door.platform.ReadLocalKey();
      if (key != kExtendedKey) {
        door.time.lastInputTime = door.time.currentTime;
        return key;
      }
      if (door.platform.LocalKeyWaiting()) {
        const uint8_t scan = door.platform.ReadLocalKey();
        if (scan >= kFirstSysopKey && scan <= kLastSysopKey && door.functionKeys != nullptr) {
          door.functionKeys(door, scan);
        }
        return 0;
      }
      // A lone 0 is dropped and the pass goes on with the caller's line.
    }
    if (door.caller.comPort != 0 && RemoteByteWaiting(door)) {
      door.time.lastInputTime = door.time.currentTime;
      return link_receive(door);
    }
    // Nothing this pass: sleep until a key, a hang-up, or the moment the time
    // checks next have something to do. A message entry, which holds the
    // caller's port at 0, is not woken by the caller's bytes.
    door.platform.IdleWait(NextTimeCheck(door), door.caller.comPort != 0);
  }
}

uint8_t WaitForKey(Door& door) {
  uint8_t key = 0;
  while (key == 0) key = ReadKey(door);
  return key;
}

std::string InputLine(Door& door, int maxLength, int column, int row) {
  SendBoth(door, Format("\x1b[%d;%df", row + 1, column + 1));
  std::string text;
  for (;;) {
    const uint8_t key = ReadKey(door);
    const int count = static_cast<int>(text.size());
    // DEL is Backspace on most terminals today (Linux telnet sends it).
    if (key == kBackspace || key == kDelete || key == kSecondBackspace) {
      if (count > 0) {
        SendBoth(door, Format("\x1b[%d;%df\b \b", row + 1, column + count + 1));
        text.pop_back();
      } else {
        SendCharBoth(door, kBell);
      }
    } else if (key == kLineFeed || key == kCarriageReturn) {
      return text;
    } else if (key == kEscape) {
      return std::string();
    } else if (count >= maxLength) {
      SendCharBoth(door, kBell);
    } else if (key >= 32 && key <= 126) {
      SendBoth(door, Format("\x1b[%d;%df%c", row + 1, column + count + 1, key));
      text.push_back(static_cast<char>(key));
    }
  }
}

bool AskYesNo(Door& door) {
  for (;;) {
    if (!CarrierPresent(door)) {
      SendBoth(door, "\x1b[2J");
      ExitDoor(door);
    }
    const uint8_t key = AsciiUpper(WaitForKey(door));
    if (key == 'Y') {
      SendBoth(door, "Yes\n");
      return true;
    }
    if (key == 'N' || key == kCarriageReturn) {
      SendBoth(door, "No\n");
      return false;
    }
  }
}

}  // namespace skarrow

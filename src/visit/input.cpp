#include "visit/input.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "text/ascii.h"
#include "text/format.h"
#include "visit/exit.h"
#include "visit/time_check.h"

namespace skarrow {

namespace {

// A lone ESC from the caller is the Esc key once no byte has followed it for
// this long. Longer than the local console's 50 ms: on a modem line the bytes
// of a sequence come milliseconds apart (33 ms each at 300 bps), and a BBS or
// telnetd that relays the line may pass them on in pieces; short enough that
// the quit question still comes at once.
constexpr int kCallerSequenceWaitMs = 100;

[[noreturn]] void CarrierLost(Door& door) {
  // A hang-up during a message entry names the caller's real port.
  GiveBackCallersPort(door);
  SetVisitEnd(door, VisitEnd::CarrierLost);
  SendBoth(door, "\x1b[2J");
  SendLocal(door, Format("** Carrier lost on COM%d **\n", door.caller.comPort));
  ExitDoor(door);
}

// A key as the key reader takes it: its code, and after a 0 the scan code of
// the extended key (0 when there is none).
struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
};

enum class CallerRead { Key, More, Nothing };

// The caller's next key. Takes the bytes the line holds until a key is
// finished. While the bytes taken may still begin a longer sequence and
// nothing follows, waits a moment for the rest: More when a byte came (the
// next pass takes it, after the time check and the local keyboard), else the
// bytes stand for themselves (a lone ESC is the Esc key). The caller's
// function keys come out as extended keys too, and are never the sysop's.
CallerRead TakeCallerKey(Door& door, Key& key) {
  CallerKeys& k = door.callerKeys;
  while (k.keys.empty() && RemoteByteWaiting(door)) k.decoder.Feed(link_receive(door), k.keys);
  if (k.keys.empty() && k.decoder.Pending()) {
    door.platform.WaitForCallerByte(kCallerSequenceWaitMs);
    if (RemoteByteWaiting(door)) return CallerRead::More;
    k.decoder.Expire(k.keys);
  }
  if (k.keys.empty()) return CallerRead::Nothing;
  key.code = k.keys.front();
  k.keys.pop_front();
  if (key.code == kExtendedKey && !k.keys.empty()) {
    key.scan = k.keys.front();
    k.keys.pop_front();
  }
  return CallerRead::Key;
}

// The digit where a cursor key sits on the numeric keypad; 0 for a key
// that does not steer.
uint8_t KeypadDigit(uint8_t scan) {
  switch (scan) {
    case kScanUp: return '8';
    case kScanDown: return '2';
    case kScanLeft: return '4';
    case kScanRight: return '6';
    case kScanHome: return '7';
    case kScanPageUp: return '9';
    case kScanEnd: return '1';
    case kScanPageDown: return '3';
    default: return 0;
  }
}

Key ReadAnyKey(Door& door) {
  for (;;) {
    CheckTime(door);
    if (!CarrierPresent(door)) CarrierLost(door);
    if (door.platform.LocalKeyWaiting()) {
      Key key{door.platform.ReadLocalKey()};
      if (key.code != kExtendedKey) {
        door.time.lastInputTime = door.time.currentTime;
        return key;
      }
      if (door.platform.LocalKeyWaiting()) {
        key.scan = door.platform.ReadLocalKey();
        if (key.scan >= kFirstSysopKey && key.scan <= kLastSysopKey && door.functionKeys != nullptr) {
          door.functionKeys(door, key.scan);
        }
        return key;
      }
      // A lone 0 is dropped and the pass goes on with the caller's line.
    }
    if (door.caller.comPort != 0) {
      Key key;
      const CallerRead read = TakeCallerKey(door, key);
      if (read == CallerRead::Key) {
        door.time.lastInputTime = door.time.currentTime;
        return key;
      }
      if (read == CallerRead::More) continue;
    }
    // Nothing this pass: sleep until a key, a hang-up, or the moment the time
    // checks next have something to do. A message entry, which holds the
    // caller's port at 0, is not woken by the caller's bytes.
    door.platform.IdleWait(NextTimeCheck(door), door.caller.comPort != 0);
  }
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
  if (door.caller.comPort == 0) return false;
  // Bytes of a key already taken from the line are a key waiting as well.
  const CallerKeys& k = door.callerKeys;
  return !k.keys.empty() || k.decoder.Pending() || RemoteByteWaiting(door);
}

uint8_t ReadKey(Door& door) { return ReadAnyKey(door).code; }

uint8_t ReadRoomKey(Door& door) {
  const Key key = ReadAnyKey(door);
  if (key.code != kExtendedKey) return key.code;
  const uint8_t direction = KeypadDigit(key.scan);
  // A cursor key that steers is the player's key as much as the digit it
  // stands for. The key reader leaves the console's extended keys out of
  // the input time, since most of them do nothing; only here is it known
  // that this one steers.
  if (direction != 0) door.time.lastInputTime = door.time.currentTime;
  return direction;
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
    // A terminal's DEL (what most send for Backspace) arrives as 8: the key
    // decoders of both keyboards make it so.
    if (key == kBackspace || key == kSecondBackspace) {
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
      SetVisitEnd(door, VisitEnd::CarrierLost);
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

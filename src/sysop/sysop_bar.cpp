#include "sysop/sysop_bar.h"

#include "core/door.h"
#include "core/planes.h"
#include "sysop/time_check.h"
#include "terminal/input.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "terminal/popup.h"
#include "terminal/screen.h"

namespace skarrow {

namespace {

const char* ModeName(char mode) {
  switch (mode) {
    case kStandard: return " Standard";
    case kDoorSys: return "  DoorSys";
    case kGeneric: return "  Generic";
    case kPcBoard: return "  PCBoard";
    case kLocal: return "    Local";
    case kWwiv: return "     WWIV";
    case kOpus: return "     Opus";
    case kCmdLine: return "Cmnd-Line";
    default: return "         ";
  }
}

// Sets the time left to 1 and lets CheckTime count a minute at once, which
// ends the visit through the time-limit notice.
void TimeUp(Door& door) {
  door.caller.minutesLeft = 1;
  door.time.minuteClock = door.time.currentTime - 61;
  CheckTime(door);
}

}  // namespace

void DrawSysopBar(Door& door) {
  const CallerInfo& c = door.caller;
  std::string line;
  switch (door.sysopBarPage) {
    case 0:
      line = Format("\x1b[25;1f %-23sTime left:%-3d  Door time:%-3d        F1] More       1of3", c.name.c_str(),
                    c.minutesLeft, door.time.doorMinutes);
      break;
    case 1:
      line = Format("\x1b[25;1f %-23sTime left:%-3d  COM%d @%5u baud  %s mode    2of3", c.name.c_str(), c.minutesLeft,
                    c.comPort, static_cast<unsigned>(c.baud), ModeName(c.doorMode));
      break;
    default:
      line = "\x1b[25;1f F1] More  F2/F3] Inc/Dec user's time  F4] Chat  F5] Msg  F6] Force exit   3of3";
      break;
  }
  SendLocal(door, "\x1b[7m");
  SendLocal(door, line);
  SendLocal(door, "\x1b[0m");
}

void HandleFunctionKey(Door& door, uint8_t scanCode) {
  switch (scanCode) {
    case 59:  // F1
      door.sysopBarPage = static_cast<uint8_t>((door.sysopBarPage + 1) % 3);
      DrawSysopBar(door);
      break;
    case 60:  // F2
      door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft + 1);
      door.time.minuteClock = door.platform.Now();
      DrawSysopBar(door);
      break;
    case 61:  // F3
      door.caller.minutesLeft = static_cast<int16_t>(door.caller.minutesLeft - 1);
      if (door.caller.minutesLeft < 1) {
        TimeUp(door);
      } else {
        door.time.minuteClock = door.platform.Now();
        DrawSysopBar(door);
      }
      break;
    case 62:  // F4
      if (door.caller.comPort == 0) {
        PopupBox(door, 10, 12, 0, "There is no user on remote. Press a key to continue");
      } else {
        SysopChat(door);
        SendBoth(door, "\x1b[2J");
        DrawSysopBar(door);
        door.planes.shadow.fill(' ');
        Redraw(door);
      }
      break;
    case 63:  // F5
      SysopMessage(door);
      break;
    case 64:  // F6
      TimeUp(door);
      break;
    default:
      break;
  }
}

void SysopMessage(Door& door) {
  SendBoth(door, "\x1b[10;32f.--------------.");
  SendBoth(door, "\x1b[11;32f| Please wait. |");
  SendBoth(door, "\x1b[12;32f\x60--------------'");
  SendLocal(door, "\x1b[14;1f.-----------------------------------------------------------------------------.");
  SendLocal(door, "\x1b[15;1f|  Enter a one-line message for the user. Press RETURN to send, ESC to abort. |");
  SendLocal(door, "\x1b[16;1f|                                                                             |");
  SendLocal(door, "\x1b[17;1f\x60-----------------------------------------------------------------------------'");
  // While the sysop types, the door behaves as in local mode: the echo stays
  // on the local screen and the caller's line is not consulted. The entry
  // keeps the port it found and puts it back, so an entry opened inside
  // another (F5 again) gives back the outer one's 0 and the outer one the
  // real port; the real port is also left where an exit from either finds it.
  const uint8_t port = door.caller.comPort;
  const uint8_t heldBefore = door.portDuringMessage;
  if (port != 0) door.portDuringMessage = port;
  door.caller.comPort = 0;
  const std::string text = InputLine(door, 75, 2, 15);
  door.caller.comPort = port;
  door.portDuringMessage = heldBefore;
  if (!text.empty()) {
    PopupBox(door, 39 - static_cast<int>(text.size()) / 2, 9, 3, text);
  }
  Invalidate(door, 0, 9, 79, 16);
  Redraw(door);
}

void SysopChat(Door& door) {
  SendBoth(door, "\x1b[2J");
  SendLocal(door, "** Press ESCape to end Chat mode.\n");
  SendBoth(door, "\nThe Sysop is here! Chat mode engaged.\n");
  uint8_t lastLocal = 0;
  for (;;) {
    bool active = false;
    if (door.platform.LocalKeyWaiting()) {
      active = true;
      lastLocal = door.platform.ReadLocalKey();
      if (lastLocal == 0) {
        if (door.platform.LocalKeyWaiting()) door.platform.ReadLocalKey();
      } else if (lastLocal != 27) {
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
    if (lastLocal == 27) break;
    if (!CarrierPresent(door)) break;
    if (!active) door.platform.IdleWait();
  }
  // The sysop's keys count as well: the chat itself was activity.
  door.time.lastInputTime = door.platform.Now();
}

}  // namespace skarrow

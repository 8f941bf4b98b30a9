/*
 * Draws one of three status pages on row 25 of the local screen from the caller record and the
 * time state. The line is built whole, then sent through SendLocal between a switch to reverse
 * video and a reset, so the caller's line gets none of it.
 */
#include "terminal/sysop_bar.h"

#include <string>

#include "core/door.h"
#include "terminal/output.h"
#include "text/format.h"

namespace skarrow {

namespace {

// Names are padded on the left to nine characters, and an unknown mode gives nine blanks, so what
// follows on the bar keeps its column.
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
    case kDoor32: return "   Door32";
    case kRlogin: return "   RLogin";
    default: return "         ";
  }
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

}  // namespace skarrow

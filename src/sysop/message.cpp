#include "sysop/message.h"

#include <string>

#include "core/door.h"
#include "core/event_log.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "visit/input.h"
#include "visit/popup.h"

namespace skarrow {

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
  const Activity before = door.activity;
  door.activity = Activity::Message;
  if (port != 0) door.portDuringMessage = port;
  door.caller.comPort = 0;
  const std::string text = InputLine(door, 75, 2, 15);
  door.caller.comPort = port;
  door.portDuringMessage = heldBefore;
  door.activity = before;
  LogEvent(door, text.empty() ? std::string("sysop key=F5 action=none") : "sysop key=F5 action=message text=" + LogText(text));
  if (!text.empty()) {
    PopupBox(door, 39 - static_cast<int>(text.size()) / 2, 9, 3, text);
  }
  Invalidate(door, 0, 9, 79, 16);
  Redraw(door);
}

}  // namespace skarrow

/*
 * Brings both screens in line with the Display plane, with the Shadow plane standing for what the
 * terminals already show.
 */
#include "terminal/screen.h"

#include <string_view>

#include "core/door.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "terminal/redraw.h"
#include "terminal/sysop_bar.h"

namespace skarrow {

void ClearScreen(Door& door) {
  SendBoth(door, "\x1b[2J");
  door.planes.display.fill(' ');
  door.planes.shadow.fill(' ');
}

void Redraw(Door& door) {
  link_drain(door);
  RedrawBuffer buffer;
  const std::string_view bytes = RedrawBytes(door.planes, buffer);
  MarkRedrawn(door.planes, buffer);
  SendBoth(door, bytes);
}

void RepaintScreen(Door& door) {
  SendBoth(door, "\x1b[2J");
  DrawSysopBar(door);
  // The terminals are blank now, so an all-space Shadow makes Redraw send every non-space cell of
  // its area again.
  door.planes.shadow.fill(' ');
  Redraw(door);
}

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

// "\x1b[2J" to both screens, then Display and Shadow all spaces.
void ClearScreen(Door& door);
// Sends every cell of rows 0-23, columns 0-78 where Display and Shadow differ.
void Redraw(Door& door);
// "\x1b[2J" to both screens, Shadow all spaces, Redraw: the repaint after the
// terminal was disturbed.
void RepaintScreen(Door& door);

}  // namespace skarrow

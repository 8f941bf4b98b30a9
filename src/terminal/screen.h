#pragma once

namespace skarrow {

struct Door;

// "\x1b[2J" to both screens, then Display and Shadow all spaces.
void ClearScreen(Door& door);
// Sends every cell of rows 0-23, columns 0-78 where Display and Shadow differ.
void Redraw(Door& door);
// The repaint after the terminals were disturbed: "\x1b[2J" to both screens,
// the sysop's bar, Shadow all spaces, Redraw.
void RepaintScreen(Door& door);

}  // namespace skarrow

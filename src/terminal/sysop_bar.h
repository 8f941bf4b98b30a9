#pragma once

namespace skarrow {

struct Door;

// The sysop's status bar on the 25th line of the local screen, in the page
// door.sysopBarPage chooses (F1 pages through them).
void DrawSysopBar(Door& door);

}  // namespace skarrow

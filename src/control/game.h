#pragma once

namespace skarrow {

struct Door;

// One game from its start to its end (score update and table) or a quit.
void PlayGame(Door& door);

}  // namespace skarrow

#pragma once

#include "core/game_state.h"
#include "core/player_pede.h"

namespace skarrow {

struct Door;

// Folds n new segments in behind the tail; the 'pede grows one cell a tick.
void GrowPlayerPede(Door& door, int n);
// Blanks the 'pede from its tail up to the segment at (x, y) (or all of it)
// and writes the status line. Eaten when fewer than three segments are left.
RoomEnd CutPlayerPede(Door& door, int x, int y);
// "o" at the neck, "@" at the head.
void DrawPlayerHead(Door& door);

}  // namespace skarrow

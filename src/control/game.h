#pragma once

namespace skarrow {

struct Door;

// One game from its start to its end (score update and table) or a quit.
void PlayGame(Door& door);

// The room just loaded made ready for the 'pede, as on entering it: no food
// and no bomb trail, the status line in reverse video with its text, and the
// head put on the room's start cell (RoomStart, walked on in the 'pede's
// direction to the first blank cell of the playfield). Only the planes
// change; the next Redraw shows it.
void ReadyRoom(Door& door);
// The status line and the head put where the room's start places them, the
// body folded into the head (ReadyRoom's last step, and a new 'pede's).
void PlacePede(Door& door);

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

enum class TickResult { Continue, Quit };

// One tick of a room: the player's move, keys, collisions, food and bomb,
// doors, events, walls, monsters, Redraw. Quit when the caller confirmed the
// quit question.
TickResult RunTick(Door& door);

// The wait of a tick (and of each step of an escape): until the tick's moment
// on the room's schedule, the last tick's moment plus speed x 35 ms (speed 0:
// kFastestTickMs). A tick that comes late does not move the moments of those
// after it; one more than a whole period late (the game was held by a box, a
// pause or a room's loading) begins a new schedule, a period from now, rather
// than running the missed ticks back to back. Ends at once on a hang-up.
void WaitForTick(Door& door);

// The next tick begins a new schedule: a 'pede's first tick waits a whole
// period.
void RestartTicks(Door& door);

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

enum class TickResult { Continue, Quit };

// One tick of a room: the player's move, keys, collisions, food and bomb,
// doors, events, walls, monsters, Redraw. Quit when the caller confirmed the
// quit question.
TickResult RunTick(Door& door);

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

// The one way out of the program: releases the room records, switches the
// carrier watchdog off, says "Returning you to the BBS..." in a door mode,
// drains and releases the link and ends through the platform with exit code 0.
[[noreturn]] void ExitDoor(Door& door);
// Gives the caller's port back when the visit ends inside a message entry
// (which holds it at 0); does nothing otherwise.
void GiveBackCallersPort(Door& door);

}  // namespace skarrow

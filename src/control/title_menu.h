#pragma once

namespace skarrow {

struct Door;

// The title menu and the games played from it. Never returns: "Q" and every
// other way out end in the exit routine.
[[noreturn]] void RunTitleMenu(Door& door);

}  // namespace skarrow

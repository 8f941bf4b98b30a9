#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

struct Door;

// Loads room `game.room` from "MAP%d.TXT", fills the planes and the room's
// records, draws the room on both screens. A file that cannot be opened ends
// the program. False when the caller declined to go on after errors.
bool LoadMap(Door& door);
// A compass word as a DirectionCode (only its first two letters count).
uint8_t DirectionWord(std::string_view word);

}  // namespace skarrow

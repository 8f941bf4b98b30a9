#pragma once

#include <cstdint>
#include <string_view>

namespace skarrow {

struct Door;

// A box (terminal/box.h) at (column, row), kept on the screen for `seconds`
// (> 0) or until a key (<= 0), then taken down. "@N" is the caller's name.
// Returns the closing key, or 0 after a timed wait.
uint8_t PopupBox(Door& door, int column, int row, int seconds, std::string_view message);

}  // namespace skarrow

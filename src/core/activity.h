#pragma once

#include <cstdint>

namespace skarrow {

// What the node is doing, as the sysop's monitor lists it.
enum class Activity : uint8_t {
  Starting,  // the command line, the drop file, the caller's checks
  Title,     // the title screen
  Screens,   // the information or instruction screens
  Playing,   // in a room
  Scores,    // the high-score table after a game
  Chat,      // the sysop's chat (F4)
  Message,   // the sysop types a message for the caller (F5)
  Leaving,   // the exit routine
};

}  // namespace skarrow

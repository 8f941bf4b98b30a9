#pragma once

#include <string>
#include <vector>

namespace skarrow {

struct Door;

// Start-up: the banner, the command line and door mode, the caller's data,
// the link, the parameters file. Returns when the title menu can begin; every
// failure ends in the exit routine. `args` excludes the program name.
void Startup(Door& door, const std::vector<std::string>& args);
// The word of a door mode on the command line (LOCAL, DOORSYS, ...), or ""
// before one was chosen.
const char* ModeWord(char mode);
// The usage screen with `firstLine` above it and its 30-second countdown.
// No visit has begun: nothing is logged.
[[noreturn]] void ShowUsage(Door& door, const std::string& firstLine);

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The sysop's status bar on the 25th line of the local screen.
void DrawSysopBar(Door& door);
// Carries out the function key with the given scan code (59-64: F1-F6).
void HandleFunctionKey(Door& door, uint8_t scanCode);
// F5: a one-line message from the sysop to the caller.
void SysopMessage(Door& door);
// F4 with a remote caller: the chat between sysop and caller.
void SysopChat(Door& door);

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// Carries out the function key with the given scan code (59-64: F1-F6).
void HandleFunctionKey(Door& door, uint8_t scanCode);
// Hands the sysop's function keys that the key reader meets to
// HandleFunctionKey; the program does it once at its start.
void AttachSysopKeys(Door& door);

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

// F5: a one-line message from the sysop to the caller.
void SysopMessage(Door& door);

}  // namespace skarrow

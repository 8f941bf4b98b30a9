#pragma once

namespace skarrow {

struct Door;

// F4 with a remote caller: the chat between sysop and caller, until the
// sysop's ESC or the caller's carrier is gone.
void SysopChat(Door& door);

}  // namespace skarrow

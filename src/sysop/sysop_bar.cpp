// Placeholder until this part is written.
#include "sysop/sysop_bar.h"
#include "control/door.h"
namespace skarrow {
void DrawSysopBar(Door&) {}
void HandleFunctionKey(Door&, uint8_t) {}
void SysopMessage(Door&) {}
void SysopChat(Door&) {}
}  // namespace skarrow

// Placeholder until this part is written.
#include "sysop/time_check.h"
#include "control/door.h"
namespace skarrow {
void CheckTime(Door&) {}
}  // namespace skarrow

// Placeholder until this part is written.
#include "control/exit.h"
#include <cstdlib>
#include "control/door.h"
namespace skarrow {
void ExitDoor(Door& d) { d.platform.Terminate(0); std::abort(); }
}  // namespace skarrow

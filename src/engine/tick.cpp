// Placeholder until this part is written.
#include "engine/tick.h"
#include "control/door.h"
namespace skarrow {
TickResult RunTick(Door&) { return TickResult::Quit; }
}  // namespace skarrow

// Placeholder until this part is written.
#include "control/startup.h"
#include "control/door.h"
#include "control/exit.h"
namespace skarrow {
void Startup(Door&, const std::vector<std::string>&) {}
void ShowUsage(Door& door, const std::string&) { ExitDoor(door); }
}  // namespace skarrow

// Placeholder until this part is written.
#include "engine/status_line.h"
#include "control/door.h"
namespace skarrow {
void WriteStatusLine(Door&) {}
}  // namespace skarrow

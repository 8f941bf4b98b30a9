// Placeholder until this part is written.
#include "engine/collision.h"
#include "control/door.h"
namespace skarrow {
void ExamineHead(Door&) {}
}  // namespace skarrow

// Placeholder until this part is written.
#include "world/items.h"
#include "control/door.h"
namespace skarrow {
void ResetRoomItems(Door&) {}
void ReleaseRoomRecords(Door&) {}
}  // namespace skarrow

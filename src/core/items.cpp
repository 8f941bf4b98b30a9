#include "core/items.h"

#include "core/door.h"

namespace skarrow {

void ResetRoomItems(Door& door) {
  RoomItems& items = door.items;
  items.food = FoodSettings{};
  items.start.direction = DirectionCode::North;  // the start position keeps its value
  ReleaseRoomRecords(door);
  // A door or wall that the new map never names keeps these values: threshold
  // kHighestThreshold in both stages, so it stays in stage 0 short of 65535
  // points, shown as a space.
  items.doors.fill(DoorRecord{});
  items.walls.fill(WallRecord{});
}

void ReleaseRoomRecords(Door& door) {
  RoomItems& items = door.items;
  for (auto& trigger : items.triggers) trigger.reset();
  for (auto& event : items.events) event.reset();
  for (auto& monster : items.monsters) monster.reset();
  items.eventCount = 0;
}

}  // namespace skarrow

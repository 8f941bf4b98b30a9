/*
 * Switches the room's doors between their two stages and puts the sign of a door's current stage
 * on the cells tagged with its digit.
 */
#include "world/doors.h"

#include <cstddef>

#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "world/item_stages.h"

namespace skarrow {

namespace {

void StepDoor(Door& door, int number) {
  DoorRecord& record = door.items.doors[static_cast<std::size_t>(number)];
  const std::size_t s = StageIndex(record.stage);
  // The rule of the current stage is the one for leaving it; while the rules of both stages hold,
  // the door changes at every call.
  if (!StageRuleMet(door, record.threshold[s], record.check[s])) return;
  record.stage = OtherStage(record.stage);
  ShowDoor(door, number);
}

}  // namespace

void StepDoors(Door& door) {
  for (int number = 0; number < static_cast<int>(door.items.doors.size()); ++number) StepDoor(door, number);
}

void ShowDoor(Door& door, int number) {
  // Checked before the cast below, which would turn -1 into a huge index.
  if (number < 0 || number >= kDoorCount) return;
  const DoorRecord& record = door.items.doors[static_cast<std::size_t>(number)];
  const uint8_t sign = record.sign[StageIndex(record.stage)];
  const uint8_t tag = DoorTag(number);
  ForEachTagged(door, tag, kColumns, [&](int x, int y) { PutDisplay(door, sign, x, y); });
}

}  // namespace skarrow

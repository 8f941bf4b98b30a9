#pragma once

namespace skarrow {

struct Door;

// Looks at the cell the head has just moved into and acts on it. May set
// roomEnd to DoorTaken or Crashed.
void ExamineHead(Door& door);

}  // namespace skarrow

#pragma once

namespace skarrow {

struct Door;

// The doors' stage rule, when a room is loaded and in every tick: a door whose
// threshold and flag condition of its stage hold takes its other stage.
void StepDoors(Door& door);
// The door's current sign on every cell tagged with its digit.
void ShowDoor(Door& door, int number);

}  // namespace skarrow

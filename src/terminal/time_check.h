#pragma once

namespace skarrow {

struct Door;

// Counts the caller's minutes and ends the visit at the time limit or after
// three minutes without a key. May not return.
void CheckTime(Door& door);

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// Counts the caller's minutes and ends the visit at the time limit or after
// three minutes without a key. May not return.
void CheckTime(Door& door);

// The clock second at which CheckTime next has something to do, as long as
// no key comes: the caller's next whole minute, or the end of three minutes
// without a key, whichever is first.
int32_t NextTimeCheck(const Door& door);

}  // namespace skarrow

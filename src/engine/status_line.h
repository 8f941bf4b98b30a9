#pragma once

namespace skarrow {

struct Door;

// Score, length, room and 'pedes, and the abilities, into row 0.
void WriteStatusLine(Door& door);

}  // namespace skarrow

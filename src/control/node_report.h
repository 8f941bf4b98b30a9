#pragma once

#include "text/monitor_protocol.h"

namespace skarrow {

struct Door;

// What the game tells the sysop's monitor about this node: the number it
// goes by (Door::nodeNumber) and the door mode, the caller, what the node is
// doing, the caller's time.
NodeReport DescribeNode(const Door& door);

}  // namespace skarrow

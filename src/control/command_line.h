#pragma once

#include <string>
#include <vector>

#include "dropfiles/drop_files.h"

namespace skarrow {

struct Door;

// CMDLINE: the caller's data from the command line instead of a drop file.
// The last four of `args` (all arguments, the door mode first) are the name,
// COM port, baud and minutes left, read by the drop files' rules. With fewer
// than four after the door mode it shows the usage screen and does not return.
CallerCheck ReadCommandLine(Door& door, const std::vector<std::string>& args);

}  // namespace skarrow

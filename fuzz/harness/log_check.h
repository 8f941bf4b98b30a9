#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarrow::fuzz {

// What is wrong with one line of the node's log, or "" when nothing is. A
// line is "node=<number> <event>" and fields " <key>=<value>", a value a
// word without blanks or quotes, or a quoted text without a quote in it, so
// nothing in a name or a message can forge a field; and it is plain text (no
// control, whole UTF-8 characters, no C1 control), so nothing in it can act
// on the terminal that shows the log.
std::string LogLineFault(std::string_view line);

// Checks every line of a run's log, and that the visit's end, if it was
// logged, is the last line and comes once, as the start does. A finding is
// a FuzzFailure.
void CheckLog(const std::vector<std::string>& lines);

}  // namespace skarrow::fuzz

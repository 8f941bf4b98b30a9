#pragma once

#include <string>

namespace skarrow {

// snprintf into a std::string, for the program's printf formats: the whole
// text however long it is, and an empty one for a format the C library
// refuses.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace skarrow

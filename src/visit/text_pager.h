#pragma once

#include <cstdint>
#include <string>

namespace skarrow {

struct Door;

// Shows a text file page by page with "More.." between pages. Returns the key
// that cut the listing short, or 0.
uint8_t ShowTextFile(Door& door, const std::string& name);

}  // namespace skarrow

#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace skarrow {

// The lines of a door's log `text`, each from its "node=" on (the time and
// the process before it left out); a line without a node is passed over.
inline std::vector<std::string> NodeLogLines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::size_t node = line.find("node=");
    if (node != std::string::npos) lines.push_back(line.substr(node));
  }
  return lines;
}

}  // namespace skarrow

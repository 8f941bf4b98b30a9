#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace skarrow {

// The bytes of a file the door ships with in data/ (a map, the parameters
// file, a text screen), as the source tree holds it; empty when there is no
// such file.
inline std::string ReadBundledFile(const std::string& name) {
  std::ifstream in(std::string(SKARROW_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace skarrow

#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace skarrow {

// Whether `content` is a whole score list as an update writes it: 99 or 100
// pairs of CR LF lines, scores as decimals, best first. Empty when it is one;
// else what is wrong.
inline std::string WholeListFault(const std::string& content) {
  if (content.size() < 2 || content.compare(content.size() - 2, 2, "\r\n") != 0) return "not ended by CR LF";
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = content.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(content.substr(start, at - start));
  }
  if (lines.size() != 198 && lines.size() != 200) return std::to_string(lines.size()) + " lines";
  long previous = 65536;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const long score = std::atol(lines[i].c_str());
    if (std::to_string(score) != lines[i] || score > previous) return "bad score line " + lines[i];
    previous = score;
  }
  return "";
}

}  // namespace skarrow

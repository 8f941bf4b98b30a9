/*
 * Keeps the start of a line and consumes its rest.
 */
#include "world/line_input.h"

#include "platform/text_reader.h"
#include "world/flags.h"

namespace skarrow {

bool ReadWholeLine(TextReader& reader, std::string& line, std::size_t limit) {
  if (!ReadLine(reader, line, limit)) return false;
  if (!line.empty() && line.back() == '\n') return true;
  // A last line without a line feed ends this loop at a negative Get and still counts as read.
  for (int c = reader.Get(); c >= 0 && c != '\n'; c = reader.Get()) {
  }
  return true;
}

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <string>

namespace skarrow {

class TextReader;

// ReadLine, and when the line is longer than `limit` the rest of it up to its
// line feed is read and dropped, so an overlong line never turns into a line of
// its own (the parameters file and the map files count lines as the sysop
// wrote them). False at the end of the file.
bool ReadWholeLine(TextReader& reader, std::string& line, std::size_t limit);

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace skarrow {

class TextReader;

// What ReadLine does with a line longer than its limit. Every reader of a
// text file names the one its format needs.
enum class LongLine : uint8_t {
  // Cut at the limit; the rest of the line, up to and including its line
  // feed, is read and dropped, so every line of the file stays one line (the
  // map and parameters files count lines as the sysop wrote them, the score
  // file's lines come in pairs).
  CutAndSkip,
  // Cut at the limit; the rest is read as the next line. A line feed right
  // after the limit still ends this one.
  GoOn,
  // As GoOn, but the line feed counts as one of the `limit` characters: a
  // line that fills the limit leaves its line feed to the next read, which
  // gives an empty line (the drop files are read this way).
  GoOnLineFeedCounted,
};

// Reads one line: the characters up to and including a line feed (kept in
// `line`), at most `limit` of them other than the line feed (GoOn and
// CutAndSkip) or in all (GoOnLineFeedCounted), or up to the end of the file.
// False when the file had ended and nothing was read; `line` is then empty.
bool ReadLine(TextReader& reader, std::string& line, std::size_t limit, LongLine longLine);

}  // namespace skarrow

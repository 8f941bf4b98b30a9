/*
 * Reads a text source one character at a time and stops at a line feed, the limit or the end of
 * input, whichever comes first.
 */
#include "text/line_reader.h"

#include "text/key_codes.h"
#include "text/text_reader.h"

namespace skarrow {

bool ReadLine(TextReader& reader, std::string& line, std::size_t limit, LongLine longLine) {
  line.clear();
  for (std::size_t n = 0; n < limit; ++n) {
    const int c = reader.Get();
    if (c < 0) return n > 0;
    line.push_back(static_cast<char>(c));
    if (c == kLineFeed) return true;
  }
  // The limit is reached and no line feed has come yet.
  if (longLine == LongLine::GoOnLineFeedCounted) return !line.empty();
  // With a limit of 3, "abc\n" comes back whole here instead of leaving an empty line for the next
  // call.
  if (reader.Peek() == kLineFeed) {
    line.push_back(static_cast<char>(reader.Get()));
  } else if (longLine == LongLine::CutAndSkip) {
    for (int c = reader.Get(); c >= 0 && c != kLineFeed; c = reader.Get()) {
    }
  }
  return !line.empty();
}

}  // namespace skarrow

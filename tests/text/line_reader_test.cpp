/*
 * Reads whole texts through a TextReader over a StringInput and compares the pieces ReadLine
 * returns. A piece keeps its line feed, so a caller can tell a finished line from one that was cut
 * or that ended with the file. The limit sets how many characters a piece holds, and the LongLine
 * policy decides what becomes of the rest.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/string_input.h"
#include "text/text_reader.h"

namespace skarrow {
namespace {

// Calls ReadLine until it returns false, and checks that the line is then empty and doesn't still
// hold the last text.
std::vector<std::string> Lines(const std::string& content, std::size_t limit, LongLine longLine) {
  StringInput in(content);
  TextReader reader(in);
  std::vector<std::string> lines;
  std::string line;
  while (ReadLine(reader, line, limit, longLine)) lines.push_back(line);
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(LineReader, KeepsTheLineFeedAndTheTextModeRules) {
  // The CR before a line feed is dropped, a lone CR stays, and Ctrl-Z ends the text, so "after" is
  // not read.
  EXPECT_EQ(Lines("a\r\nb\rc\n\x1a" "after\n", 80, LongLine::GoOn), (std::vector<std::string>{"a\n", "b\rc\n"}));
  EXPECT_EQ(Lines("\n\nlast", 80, LongLine::CutAndSkip), (std::vector<std::string>{"\n", "\n", "last"}));
  EXPECT_TRUE(Lines("", 80, LongLine::GoOnLineFeedCounted).empty());
}

// Lines of limit - 1, limit and limit + 1 characters, and one of twice the
// limit, under each policy (limit 3).
TEST(LineReader, EachPolicyWithLinesAroundTheLimit) {
  // With "abcd", CutAndSkip drops "d\n" and GoOn returns it as the next piece. GoOnLineFeedCounted
  // gives the line feed a place within the limit, so even "abc\n" splits into "abc" and "\n".
  const std::string content = "ab\nabc\nabcd\nabcdef\nxy";
  struct Case {
    LongLine longLine;
    std::vector<std::string> lines;
  } cases[] = {
      {LongLine::CutAndSkip, {"ab\n", "abc\n", "abc", "abc", "xy"}},
      {LongLine::GoOn, {"ab\n", "abc\n", "abc", "d\n", "abc", "def\n", "xy"}},
      {LongLine::GoOnLineFeedCounted, {"ab\n", "abc", "\n", "abc", "d\n", "abc", "def", "\n", "xy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.longLine));
    EXPECT_EQ(Lines(content, 3, c.longLine), c.lines);
  }
}

TEST(LineReader, TheSkippedRestEndsAtTheEndOfTheFileOrItsCtrlZ) {
  EXPECT_EQ(Lines("abcdef", 3, LongLine::CutAndSkip), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(Lines("abcdef\x1a" "ghi\n", 3, LongLine::CutAndSkip), (std::vector<std::string>{"abc"}));
  // A line of just the limit is not cut, and its CR doesn't count towards the three.
  EXPECT_EQ(Lines("abc\r\ndef", 3, LongLine::CutAndSkip), (std::vector<std::string>{"abc\n", "def"}));
}

}  // namespace
}  // namespace skarrow

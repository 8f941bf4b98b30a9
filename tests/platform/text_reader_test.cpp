/*
 * Feeds short strings to the line reader through an input held in memory and compares the complete
 * list of lines, so that line ends, Ctrl-Z and the length limit are all visible in the result.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace skarrow {
namespace {

class StringInput : public InputFile {
 public:
  explicit StringInput(std::string s) : s_(std::move(s)) {}
  // The cast keeps a byte 0xFF at 255; as a negative char it would look like -1, the end.
  int Get() override { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : -1; }

 private:
  std::string s_;
  std::size_t pos_ = 0;
};

std::vector<std::string> Lines(const std::string& content, std::size_t limit) {
  StringInput in(content);
  TextReader reader(in);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line, limit)) lines.push_back(line);
  return lines;
}

TEST(TextReader, FoldsCrLfKeepsLoneCrAndStopsAtCtrlZ) {
  EXPECT_EQ(Lines("a\r\nb\rc\n\x1a" "after\n", 80), (std::vector<std::string>{"a\n", "b\rc\n"}));
}

TEST(TextReader, SplitsLongLinesAtTheLimitAndKeepsTheLineFeedAfterIt) {
  // The line feed is not counted: at limit 3, "def\n" stays whole.
  EXPECT_EQ(Lines("abcdef\nabc\nxy", 3), (std::vector<std::string>{"abc", "def\n", "abc\n", "xy"}));
}

TEST(TextReader, EmptyFileHasNoLines) { EXPECT_TRUE(Lines("", 80).empty()); }

}  // namespace
}  // namespace skarrow

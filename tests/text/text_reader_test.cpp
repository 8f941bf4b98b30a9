/*
 * Checks that text read character by character has CR LF folded to one LF, that a Ctrl-Z ends it,
 * and that peeking consumes nothing.
 */
#include "text/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/string_input.h"

namespace skarrow {
namespace {

std::string Characters(const std::string& content) {
  StringInput in(content);
  TextReader reader(in);
  std::string read;
  for (int c = reader.Get(); c >= 0; c = reader.Get()) read.push_back(static_cast<char>(c));
  return read;
}

TEST(TextReader, FoldsCrLfKeepsLoneCrAndStopsAtCtrlZ) {
  EXPECT_EQ(Characters("a\r\nb\rc\n\x1a" "after\n"), "a\nb\rc\n");
  // The first CR has no LF right behind it and stays, the second folds, and the one at the end
  // stays too.
  EXPECT_EQ(Characters("a\r\r\nb\r"), "a\r\nb\r");
}

TEST(TextReader, PeekTakesNothing) {
  StringInput in("x\r\ny");
  TextReader reader(in);
  EXPECT_EQ(reader.Peek(), 'x');
  EXPECT_EQ(reader.Get(), 'x');
  EXPECT_EQ(reader.Peek(), '\n');
  EXPECT_EQ(reader.Get(), '\n');
  EXPECT_EQ(reader.Get(), 'y');
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Get(), -1);
}

TEST(TextReader, EmptyFileHasNoCharacters) { EXPECT_EQ(Characters(""), ""); }

}  // namespace
}  // namespace skarrow

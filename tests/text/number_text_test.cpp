#include "text/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

// Every number field of the program through the one parser: what each form
// passes over, where it takes a sign, and how each field's width wraps. The
// ranges that fields allow beyond their width (a message row kept on the
// screen, a wall's delay of at least 0) are rules of the map options and are
// tested there.
TEST(ReadNumber, EachFieldsFormAndWidth) {
  struct Case {
    const char* text;
    uint16_t dropWord;      // a drop file's speed or ANSI flag
    int16_t dropSigned;     // a drop file's minutes; /N, /H
    uint8_t dropByte;       // a COM port
    int32_t map;            // CHAR=, LEN=, MSG=, the row of MSGLOC=
    uint8_t mapByte;        // DEST=, MSGDELAY=, RANDNAV=, FREQ= of @START
    int16_t mapSigned;      // FREQ= of @EVENT, DELAY= and INITDELAY= of @WALL
    uint16_t score;         // a score line
    int column;             // the column of MSGLOC=
    std::size_t columnLength;
  } cases[] = {
      {"42", 42, 42, 42, 42, 42, 42, 42, 42, 2},
      {" 42", 42, 42, 42, 0, 0, 0, 42, 0, 0},
      {"\t42", 42, 42, 42, 0, 0, 0, 42, 0, 0},
      {"\n42", 42, 42, 42, 0, 0, 0, 0, 0, 0},
      {"\r 42", 42, 42, 42, 0, 0, 0, 0, 0, 0},
      {"-1", 65535, -1, 255, -1, 255, -1, 65535, 0, 0},
      {"+7", 7, 7, 7, 7, 7, 7, 7, 0, 0},
      {"- 5", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"--5", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"70000", 4464, 4464, 112, 70000, 112, 4464, 4464, 70, 2},
      {"4294967298", 2, 2, 2, 2, 2, 2, 2, 42, 2},
      {"-32769", 32767, 32767, 255, -32769, 255, 32767, 32767, 0, 0},
      {"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"x5", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"12abc", 12, 12, 12, 12, 12, 12, 12, 12, 2},
      {"007", 7, 7, 7, 7, 7, 7, 7, 0, 2},
      {"123", 123, 123, 123, 123, 123, 123, 123, 12, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(ReadNumber<uint16_t>(c.text, kDropFileNumber), c.dropWord);
    EXPECT_EQ(ReadNumber<int16_t>(c.text, kDropFileNumber), c.dropSigned);
    EXPECT_EQ(ReadNumber<uint8_t>(c.text, kDropFileNumber), c.dropByte);
    EXPECT_EQ(ReadNumber<int32_t>(c.text, kMapNumber), c.map);
    EXPECT_EQ(ReadNumber<uint8_t>(c.text, kMapNumber), c.mapByte);
    EXPECT_EQ(ReadNumber<int16_t>(c.text, kMapNumber), c.mapSigned);
    EXPECT_EQ(ReadNumber<uint16_t>(c.text, kScoreNumber), c.score);
    std::size_t length = 99;
    EXPECT_EQ(ReadNumber<int>(c.text, kLocationColumn, &length), c.column);
    EXPECT_EQ(length, c.columnLength);
  }
}

TEST(ReadNumber, TheLengthCountsWhatWasPassedOverAndTheSign) {
  std::size_t length = 0;
  EXPECT_EQ(ReadNumber<int32_t>(" \t-12,5", kDropFileNumber, &length), -12);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(ReadNumber<int32_t>("-", kMapNumber, &length), 0);
  EXPECT_EQ(length, 1u);
  static_assert(ReadNumber<int16_t>("-7x", kMapNumber) == -7);
}

}  // namespace
}  // namespace skarrow

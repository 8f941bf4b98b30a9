/*
 * Feeds board lists as text through ParseBoards and compares the boards and problems that come
 * back. A line is skipped, becomes a board or becomes a problem, and it is counted in all three
 * cases, so a reported number is the place in the file. FindBoard then looks up boards in the
 * parsed list by tag.
 */
#include "dropfiles/boards_file.h"

#include <gtest/gtest.h>

#include <string>

#include "text/string_input.h"
#include "text/text_reader.h"
#include "dropfiles/drop_fixture.h"

namespace skarrow {
namespace {

BoardsList Parse(const std::string& text) {
  StringInput input(text);
  TextReader reader(input);
  return ParseBoards(reader);
}

TEST(BoardsFileTest, EachGoodLineIsABoard) {
  const BoardsList list = Parse(DosLines({
      "; Skarrowpit door server: the boards whose callers may play",
      "# tag minutes check name",
      "FSX   60   password              Fire Station X  ",
      "",
      "   ",
      "dsb\t-\t192.0.2.7,10.1.0.0/16\tDark Side BBS",
      "LAB 30 Password,::1",
      "Z9 1440 0.0.0.0/0 Any\rone\x1b",
  }));
  EXPECT_TRUE(list.problems.empty());
  ASSERT_EQ(list.boards.size(), 4u);
  struct Want {
    const char* tag;
    const char* name;
    int minutes;
    bool password;
    std::size_t networks;
    const char* check;
    int line;
  };
  // A "-" for the minutes gives 240, and a line without a name takes its tag as the name. The
  // check is split at commas: "Password,::1" sets the password flag and leaves one network, while
  // the check field keeps the text as written. In the last name the carriage return becomes a
  // blank and the escape at the end is gone.
  const Want wants[] = {
      {"FSX", "Fire Station X", 60, true, 0, "password", 3},
      {"dsb", "Dark Side BBS", 240, false, 2, "192.0.2.7,10.1.0.0/16", 6},
      {"LAB", "LAB", 30, true, 1, "Password,::1", 7},
      {"Z9", "Any one", 1440, false, 1, "0.0.0.0/0", 8},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(wants[i].tag);
    const Board& board = list.boards[i];
    EXPECT_EQ(board.tag, wants[i].tag);
    EXPECT_EQ(board.name, wants[i].name);
    EXPECT_EQ(board.minutes, wants[i].minutes);
    EXPECT_EQ(board.password, wants[i].password);
    EXPECT_EQ(board.networks.size(), wants[i].networks);
    EXPECT_EQ(board.check, wants[i].check);
    EXPECT_EQ(board.line, wants[i].line);
  }
  // Tags are found whatever their case; the file's spelling is kept.
  ASSERT_NE(FindBoard(list, "DSB"), nullptr);
  EXPECT_EQ(FindBoard(list, "DSB")->tag, "dsb");
  EXPECT_EQ(FindBoard(list, "fsx")->tag, "FSX");
  // Part of a tag finds nothing: "FS" must not reach "FSX".
  EXPECT_EQ(FindBoard(list, "FS"), nullptr);
  EXPECT_EQ(FindBoard(list, ""), nullptr);
}

// A faulty line lets nobody in: its board is not on the list, and the sysop
// is told which line and why.
TEST(BoardsFileTest, AFaultyLineGivesNoBoardAndSaysWhy) {
  struct Case {
    std::string line;
    const char* why;
  };
  // 1441 is one past the longest time, and /33 one past the 32 bits of an IPv4 address. A comma at
  // the end leaves an empty item, which is a fault too.
  const Case cases[] = {
      {"TOOLONGTAG 60 password", "the tag \"TOOLONGTAG\" is not 1 to 8 letters and digits"},
      {"F-X 60 password", "the tag \"F-X\" is not 1 to 8 letters and digits"},
      {"[FSX] 60 password", "the tag \"[FSX]\" is not 1 to 8 letters and digits"},
      {"FSX 0 password", "the minutes are not 1 to 1440 or -"},
      {"FSX 1441 password", "the minutes are not 1 to 1440 or -"},
      {"FSX -5 password", "the minutes are not 1 to 1440 or -"},
      {"FSX sixty password", "the minutes are not 1 to 1440 or -"},
      {"FSX 60", "no check (password, or the board's addresses)"},
      {"FSX 60 bbs.example.org", "\"bbs.example.org\" is neither password nor an address in numeric form"},
      {"FSX 60 password,", "\"\" is neither password nor an address in numeric form"},
      {"FSX 60 192.0.2.0/33", "\"192.0.2.0/33\" is neither password nor an address in numeric form"},
      {"FSX 60 passwords", "\"passwords\" is neither password nor an address in numeric form"},
      {"FSX 60 password " + std::string(300, 'n'), "the line is longer than 255 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const BoardsList list = Parse(DosLines({"OK 10 password", c.line, "NEXT 10 password"}));
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0].line, 2);
    EXPECT_EQ(list.problems[0].why, c.why);
    ASSERT_EQ(list.boards.size(), 2u) << "the lines around it still count";
    EXPECT_EQ(list.boards[1].tag, "NEXT");
    EXPECT_EQ(list.boards[1].line, 3);
  }
  const BoardsList twice = Parse(DosLines({"FSX 10 password One", "fsx 20 127.0.0.1 Two"}));
  ASSERT_EQ(twice.boards.size(), 1u);
  EXPECT_EQ(twice.boards[0].name, "One") << "the first stands";
  ASSERT_EQ(twice.problems.size(), 1u);
  // The problem quotes the tag as the second line spells it.
  EXPECT_EQ(twice.problems[0].why, "the tag fsx is given twice");
}

}  // namespace
}  // namespace skarrow

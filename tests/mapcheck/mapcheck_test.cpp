#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// A room picture of map rows 1-23: a solid frame round floor, as a sysop
// would draw it. Cells are set with Put(column, row, text).
class Picture {
 public:
  // Row r is kept at index r - 1 and is 79 characters wide, columns 0 to 78; only the first and
  // last rows are solid throughout.
  Picture() : rows_(23, "#" + std::string(77, ' ') + "#") {
    rows_.front() = rows_.back() = std::string(79, '#');
  }
  // Overwrites the cells from the given column on; the row must be 1 to 23, and text running past
  // column 78 would lengthen the row. Returning the picture itself lets calls be chained, later
  // ones winning where they overlap.
  Picture& Put(int column, int row, const std::string& text) {
    rows_[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column), text.size(), text);
    return *this;
  }
  // Keeps the top rows; DropRows(22) takes the bottom wall away.
  Picture& DropRows(std::size_t keep) {
    rows_.resize(keep);
    return *this;
  }
  std::string Text() const {
    std::string text;
    for (const std::string& row : rows_) text += row + "\n";
    return text;
  }

 private:
  std::vector<std::string> rows_;
};

// Room 1 of a good little game: start on the left facing east, a door out
// of the catacombs on the right edge.
Picture FirstRoom() { return Picture().Put(10, 12, "S").Put(78, 11, "1").Put(78, 12, "1").Put(78, 13, "1"); }
const char* kFirstHeader = "@START DIR=E FREQ=5\n@DOOR CHAR=1 DEST=0\n";

struct CheckRun {
  int exitCode = -1;
  std::string output;  // with the terminal's CRs taken out
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

class MapCheck : public ::testing::Test {
 protected:
  // The folder is named after the running test, which keeps the tests apart. GATE and KEY are the
  // flags the rooms may name; a test that needs other parameters writes the file again.
  MapCheck() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDEPARM.TXT", "; flags\n@DEFFLAG GATE\n@DEFFLAG KEY\n");
  }

  void WriteRoom(int number, const std::string& header, const Picture& picture) {
    dir_.Write("MAP" + std::to_string(number) + ".TXT", header + picture.Text());
  }

  // The exit is waited for before the output is read, so the report is complete. The terminal
  // turns line ends into CR LF; dropping the CRs lets the expected texts use plain line feeds.
  static CheckRun Check(const std::string& folder) {
    PtySession session(SKARROW_MAPCHECK, {folder}, folder);
    CheckRun run;
    run.exitCode = session.WaitExit(20000);
    for (char c : session.Output()) {
      if (c != '\r') run.output.push_back(c);
    }
    return run;
  }
  CheckRun Check() const { return Check(dir_.path()); }

  ScratchDir dir_;
};

TEST_F(MapCheck, AGoodGameChecksClean) {
  // A message line that begins with '@' belongs to its trigger, not to the
  // header; names of flags are found in any case.
  WriteRoom(1,
            "; the first room\n"
            "@START DIR=E FREQ=5\n"
            "@DOOR CHAR=1 DEST=0 CHKFLAGS1=gate SIGN1=#\n"
            "@TRIG CHAR=k SETFLAGS1=GATE|!key MSG=1\n"
            "@BOGUS this line is the trigger's message, not an item\n",
            FirstRoom().Put(30, 5, "kkk"));
  const CheckRun run = Check();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The whole output is compared, so a single stray message, such as one about @BOGUS, fails the
  // test.
  EXPECT_EQ(run.output, "1 room checked: 0 errors, 0 warnings\n");
}

// One broken thing per case; the checker must name it with file and line.
struct BrokenCase {
  const char* what;
  std::string header;
  Picture room1;
  std::string expected;
  // False for a warning: the run must then end with exit code 0, so the case's room may hold no
  // error besides.
  bool isError = true;
};

TEST_F(MapCheck, EachKindOfMistakeIsReportedWithItsLine) {
  // One more than the 76 characters a box shows.
  const std::string longMessage(77, 'x');
  const BrokenCase cases[] = {
      {"unknown item", std::string(kFirstHeader) + "@BOGUS CHAR=1\n", FirstRoom(),
       "MAP1.TXT:3: error: unrecognized item \"@BOGUS\""},
      {"the room is still checked after the Proceed question", std::string(kFirstHeader) + "@BOGUS\n",
       FirstRoom().Put(0, 5, " "), "MAP1.TXT:8: error: a 'pede can leave the playfield from column 0, row 5"},
      {"unknown option", "@START DIR=E\n@DOOR CHAR=1 DEST=0 COLOUR=red\n", FirstRoom(),
       "MAP1.TXT:2: error: unrecognized DOOR option \"COLOUR=red\""},
      {"unknown option with quotes in it, named whole", "@START DIR=E\n@DOOR CHAR=1 DEST=0 COLOUR=\"red\"\n",
       FirstRoom(), "MAP1.TXT:2: error: unrecognized DOOR option \"COLOUR=\"red\"\"\n"},
      {"unknown flag", std::string(kFirstHeader) + "@WALL CHAR=a SIGN1=# CHKFLAGS1=GATE|!LOCK\n",
       FirstRoom().Put(40, 5, "a"), "MAP1.TXT:3: error: unknown flag \"LOCK\""},
      {"a sixth event", std::string(kFirstHeader) + "@EVENT\n@EVENT\n@EVENT\n@EVENT\n@EVENT\n@EVENT DELAY=3\n",
       FirstRoom(), "MAP1.TXT:8: error: a sixth @EVENT is not taken"},
      {"digit without @DOOR line", kFirstHeader, FirstRoom().Put(40, 1, "2"),
       "MAP1.TXT:3: error: door 2 has no @DOOR line: it shows a space and leads out of the catacombs"},
      {"@DOOR line without cells", std::string(kFirstHeader) + "@DOOR CHAR=3 DEST=0\n", FirstRoom(),
       "MAP1.TXT:3: error: door 3 has a @DOOR line but no cell in the layout"},
      {"digit above 4", kFirstHeader, FirstRoom().Put(40, 23, "7"),
       "MAP1.TXT:25: error: digit 7 at column 40 has no door (doors are 0 to 4)"},
      {"door number above 4", std::string(kFirstHeader) + "@DOOR CHAR=6 DEST=0\n", FirstRoom(),
       "MAP1.TXT:3: error: door 6 does not exist (doors are 0 to 4): the line is skipped"},
      {"CHAR= not first", std::string(kFirstHeader) + "@WALL SIGN1=# CHAR=a\n", FirstRoom(),
       "MAP1.TXT:3: error: @WALL line skipped: its first option must be CHAR="},
      {"destination without a map", "@START DIR=E\n@DOOR CHAR=1 DEST=9\n", FirstRoom(),
       "MAP1.TXT:2: error: door 1 leads to room 9, but there is no MAP9.TXT"},
      {"no way out", "@START DIR=E\n", Picture().Put(10, 12, "S"),
       "MAP1.TXT: error: no door out of the catacombs (DEST=0) can be reached from room 1"},
      {"no start", kFirstHeader, FirstRoom().Put(10, 12, " "), "MAP1.TXT: error: room 1 has no start marker 'S'"},
      {"gap in the frame", kFirstHeader, FirstRoom().Put(0, 5, " "),
       "MAP1.TXT:7: error: a 'pede can leave the playfield from column 0, row 5"},
      {"no bottom wall", kFirstHeader, FirstRoom().DropRows(22),
       "MAP1.TXT: error: a 'pede can leave the playfield from column 0, row 23"},
      {"a monster's sealed den with a gap", std::string(kFirstHeader) + "@MPEDE CHAR=u DIR=N\n",
       FirstRoom().Put(60, 2, "#   #").Put(60, 3, "# u #").Put(60, 4, "#####").Put(62, 1, " "),
       "MAP1.TXT:4: error: a 'pede can leave the playfield from column 62, row 1"},
      {"start facing a wall", kFirstHeader, FirstRoom().Put(11, 12, "#"),
       "MAP1.TXT:1: error: the 'pede starts at column 10, row 12 moving right and hits '#' after 1 step"},
      {"overlong message", std::string(kFirstHeader) + "@TRIG CHAR=k MSG=1\n" + longMessage + "\n",
       FirstRoom().Put(30, 5, "k"), "MAP1.TXT:3: error: the trigger's message is 77 characters long; a box shows 76"},
      {"empty sign", std::string(kFirstHeader) + "@WALL CHAR=b SIGN1= SIGN2=#\n", FirstRoom().Put(30, 5, "b"),
       "MAP1.TXT:3: error: SIGN1= is empty: a sign needs a character"},
      {"wall letter without @WALL line", kFirstHeader, FirstRoom().Put(30, 5, "c"),
       "MAP1.TXT:7: warning: wall c has no @WALL line: its cells are plain floor", false},
      {"monster letter without @MPEDE line", kFirstHeader, FirstRoom().Put(30, 5, "x"),
       "MAP1.TXT:7: warning: monster x has no @MPEDE line: its cell is void", false},
      {"@MPEDE line without a cell", std::string(kFirstHeader) + "@MPEDE CHAR=w SCORE2=25\n", FirstRoom(),
       "MAP1.TXT:3: warning: monster w has no cell in the layout", false},
      {"RANDNAV=1", std::string(kFirstHeader) + "@MPEDE CHAR=v RANDNAV=1\n", FirstRoom().Put(30, 5, "v"),
       "MAP1.TXT:3: warning: monster v has RANDNAV=1", false},
      {"FREQ=1", "@START DIR=E FREQ=1\n@DOOR CHAR=1 DEST=0\n", FirstRoom(),
       "MAP1.TXT:1: warning: FREQ=1 places no food at all", false},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is numbered by the case's place in the table, so one case's files can't reach the
    // next. The fixture's own folder is not used here, which is why the parameters are written
    // again.
    ScratchDir dir(std::string("case-") + std::to_string(&c - cases));
    dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\n@DEFFLAG KEY\n");
    dir.Write("MAP1.TXT", c.header + c.room1.Text());
    const CheckRun run = Check(dir.path());
    // A substring is enough, as other findings may come along with the expected one.
    EXPECT_TRUE(run.Has(c.expected)) << run.output;
    EXPECT_EQ(run.exitCode, c.isError ? 1 : 0) << run.output;
  }
}

TEST_F(MapCheck, RoomsAreFollowedThroughTheirDoors) {
  // Room 1 leads east to room 2; room 2 leads back and, through a gap in its
  // north wall, to room 3, which is closed off by a wall right behind the way
  // in. Room 4 exists but no door leads to it.
  WriteRoom(1, "@START DIR=E\n@DOOR CHAR=1 DEST=2\n",
            Picture().Put(10, 12, "S").Put(78, 11, "1").Put(78, 12, "1").Put(78, 13, "1"));
  WriteRoom(2, "@DOOR CHAR=1 DEST=1\n@DOOR CHAR=2 DEST=3\n@DOOR CHAR=3 DEST=0\n",
            Picture().Put(0, 11, "1").Put(0, 12, "1").Put(0, 13, "1").Put(40, 1, "2").Put(70, 23, "3"));
  // The eleven '#' cover columns 35 to 45 of row 22, right above the way in at column 40, so the
  // steps up, up-left and up-right all hit them.
  WriteRoom(3, "@DOOR CHAR=1 DEST=2\n", Picture().Put(40, 23, "1").Put(35, 22, "###########"));
  WriteRoom(4, "@DOOR CHAR=1 DEST=0\n", Picture().Put(40, 23, "1"));
  const CheckRun run = Check();
  EXPECT_TRUE(run.Has("MAP2.TXT:2: warning: through door 2 moving up, the 'pede comes out in MAP3.TXT at column "
                      "40, row 23 and its first step hits '#'\n"))
      << run.output;
  EXPECT_TRUE(run.Has("MAP4.TXT: error: room 4 cannot be reached from room 1\n")) << run.output;
  EXPECT_FALSE(run.Has("no door out of the catacombs")) << run.output;
  EXPECT_FALSE(run.Has("MAP3.TXT: error: room 3 cannot be reached")) << run.output;
  // Going up-left and up-right through the same gap ends on the same wall.
  EXPECT_TRUE(run.Has("MAP2.TXT:2: warning: through door 2 moving up-left,")) << run.output;
  // The error is room 4, which no door leads to; the three warnings are the three upward headings
  // through door 2 of room 2. Room 3 counts as reached although the first step there hits a wall.
  EXPECT_TRUE(run.Has("4 rooms checked: 1 error, 3 warnings\n")) << run.output;
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(MapCheck, ParametersFileProblemsAreWarnings) {
  // Replaces the file the fixture wrote. Names are compared without regard to case, so gate
  // repeats GATE, yet it still takes a number: GATE is 1, gate is 2 and the nameless line is 3.
  dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\n; a comment\n@DEFFLAG gate\n@DEFFLAG\n");
  WriteRoom(1, kFirstHeader, FirstRoom());
  const CheckRun run = Check();
  EXPECT_TRUE(run.Has("PEDEPARM.TXT:3: warning: flag \"gate\" is defined twice")) << run.output;
  EXPECT_TRUE(run.Has("PEDEPARM.TXT:4: warning: @DEFFLAG without a name uses up flag 3")) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(MapCheck, OnlyTheFirstHundredFindingsOnSingleLinesAreListed) {
  // 150 unknown items, and 140 @DEFFLAG lines of which 108 are past the 32
  // the game takes (and the 32nd has no bit): each file lists 100 of its
  // findings about single lines and sums up the rest; the counts are whole.
  std::string header = kFirstHeader;
  for (int i = 0; i < 150; ++i) header += "@FOO\n";
  WriteRoom(1, header, FirstRoom());
  std::string parameters;
  for (int i = 0; i < 140; ++i) parameters += "@DEFFLAG F" + std::to_string(i) + "\n";
  dir_.Write("PEDEPARM.TXT", parameters);
  const CheckRun run = Check();
  EXPECT_TRUE(run.Has("MAP1.TXT:102: error: unrecognized item \"@FOO\"\n"
                      "MAP1.TXT: error: only the first 100 findings about its item lines are listed: 50 more errors\n"
                      "1 room checked: 150 errors, 109 warnings\n"))
      << run.output;
  EXPECT_TRUE(run.Has("PEDEPARM.TXT:132: warning: only 32 flags are taken: this @DEFFLAG is ignored\n"
                      "PEDEPARM.TXT: warning: only the first 100 findings about its @DEFFLAG lines are listed: "
                      "8 more warnings\n"))
      << run.output;
  EXPECT_FALSE(run.Has("MAP1.TXT:103:")) << run.output;
  EXPECT_FALSE(run.Has("PEDEPARM.TXT:133:")) << run.output;
  EXPECT_EQ(run.exitCode, 1);
}

// The checker's peak resident memory (kB) over `folder`, its output thrown
// away; -1 when it did not end normally. The figure is at least what the
// child inherits of the test's own pages at the fork (some 15 MB under the
// sanitizers), so only a generous bound tells.
long CheckerPeakKb(const std::string& folder) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(SKARROW_MAPCHECK, SKARROW_MAPCHECK, folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return usage.ru_maxrss;
}

// Writes `name` in `folder`: `head`, then `fill` again and again up to
// `bytes`, then `tail`.
void WriteLarge(const std::string& folder, const std::string& name, const std::string& head, const std::string& fill,
                std::size_t bytes, const std::string& tail) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << head;
  std::string block;
  block.reserve((std::size_t{1} << 20) + fill.size());
  while (block.size() < (std::size_t{1} << 20)) block += fill;
  for (std::size_t written = 0; written < bytes; written += block.size()) out << block;
  out << tail;
}

TEST_F(MapCheck, AHugeFileCostsNoMoreMemoryThanASmallOne) {
  // The loader reads a line only up to its limit and a room into the 80 x 25
  // planes; the checker must not hold the file, nor a whole line of it.
  // (bench/mapcheck_memory.sh runs the same shapes at 100 MB.)
  constexpr std::size_t kBytes = std::size_t{16} << 20;
  constexpr long kBoundKb = 32 * 1024;
  struct Shape {
    const char* what;
    const char* file;
    std::string head;
    std::string fill;
    std::string tail;
  };
  const std::string room = FirstRoom().Text();
  const Shape shapes[] = {
      {"one layout line", "MAP1.TXT", kFirstHeader, "#", "\n" + room},
      {"a header of comment lines", "MAP1.TXT", kFirstHeader, "; a comment of the sysop's\n", room},
      {"one message line", "MAP1.TXT", std::string(kFirstHeader) + "@TRIG CHAR=k MSG=1\n", "m", "\n" + room},
      {"one line of the parameters file", "PEDEPARM.TXT", "@DEFFLAG GATE ", "x", "\n"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    ScratchDir dir(std::string("huge-") + std::to_string(&shape - shapes));
    dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    dir.Write("MAP1.TXT", kFirstHeader + room);
    WriteLarge(dir.path(), shape.file, shape.head, shape.fill, kBytes, shape.tail);
    const long peak = CheckerPeakKb(dir.path());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kBoundKb);
  }
}

TEST_F(MapCheck, AFolderWithoutRoomsFails) {
  // The fixture has written the parameters file but no room.
  const CheckRun run = Check();
  EXPECT_TRUE(run.Has("MAP1.TXT: error: there is no MAP1.TXT, the room every game begins in\n")) << run.output;
  EXPECT_EQ(run.exitCode, 1);
}

TEST_F(MapCheck, TheBundledCatacombsCheckClean) {
  const CheckRun run = Check(std::string(SKARROW_SOURCE_DIR) + "/data");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The text starts at the colon so that the number of rooms may change; the check after it rules
  // out a run that read a single room, which would be reported in the singular.
  EXPECT_TRUE(run.Has(": 0 errors, 0 warnings\n")) << run.output;
  EXPECT_FALSE(run.Has("1 room checked")) << run.output;
}

}  // namespace
}  // namespace skarrow

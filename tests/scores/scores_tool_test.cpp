/*
 * Runs the skarrow-scores program on a scratch door folder and checks its ASCII, ANSI and HTML
 * forms of the high scores and the league table. Helpers write the score file and the league's
 * files; the ScoresTool fixture then starts the tool, and the tests compare exit code, messages
 * and output, often to the byte. Some tests feed in names full of markup and control bytes, hold a
 * lock during a run, or compare the door folder before and after. The last two render the page in
 * Chromium and read the screenshot back with Tesseract, and are skipped where either is not
 * installed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "league/league_format.h"
#include "support/league_games.h"
#include "support/pty_harness.h"
#include "support/tool_run.h"

namespace skarrow {
namespace {

namespace fs = std::filesystem;

// A score file in the door's form: score and text lines, CR LF.
std::string ScoreList(const std::vector<std::pair<int, std::string>>& entries) {
  std::string list;
  for (const auto& [score, text] : entries) list += std::to_string(score) + "\r\n" + text + "\r\n";
  return list;
}

// 58 letters, more than the 46 columns a text gets in the bulletins, so the cut falls inside the
// name and the words after it vanish there.
const std::string kLongName(79 - 21, 'W');  // with " who died in room 9": the reader's whole line
// Names that a drop file, an older copy of the door or a hand may have put
// in the shared list: markup, controls of every kind, a CP437 letter, a
// line as long as the reader takes.
const std::vector<std::pair<int, std::string>> kHostile = {
    {4242, "Ann who escaped from room 14"},
    {3000, "<script>alert(1)</script> who died in room 3"},
    {2500, "<img src=x onerror=alert(2)> & \"quotes\" 'too' who died in room 4"},
    {2000, "Esc\x1b[2J\x1b]0;owned\x07 Bell\x07 CSI\x9b" "31m C2\xc2\x9b" "1m who died in room 5"},
    {1500, "M\x81ller who died in room 6"},
    {1000, kLongName + " who died in room 9"},
    {-25536, "Big who escaped from room 12"},
};

constexpr int64_t kJan3 = 1799005990;  // 2027-01-03T19:53:10Z

// The `number`th game, ended `number` seconds after kJan3.
LeagueGame Game(const std::string& board, int number, uint16_t score, const std::string& name, bool escaped = true) {
  return MakeLeagueGame(board, number, score, kJan3 + number, name, escaped);
}

// The door folder made a member of a league, as `skarrow-league join` leaves
// it, and the league table of `games` (best first) as the daily event puts
// it in place.
void JoinLeague(const ScratchDir& dir, const std::vector<LeagueGame>& games, const std::string& league = "Friday Night") {
  // Writes both files anew on each call, which lets a test call it again to repair a file it has
  // damaged. The expected line "revision 41 of 2027-01-03, 2 games" comes from revision, published
  // and gameCount below. The entries go in as given, unsorted, so the caller has to pass them best
  // first.
  MemberSettings settings;
  settings.league = league;
  settings.board = "ACME";
  settings.season = 3;
  dir.Write("league/member.conf", MemberSettingsText(settings));
  LeagueTable table;
  table.league = league;
  table.season = 3;
  table.revision = 41;
  table.published = kJan3;
  table.confirmed = {{"ACME", 12}};
  table.gameCount = static_cast<int64_t>(games.size());
  table.entries = games;
  dir.Write("league/table.dat", TableBody(table));
}

// The second name has 30 characters where the bulletins give a name 20 columns, so it reads "A
// name much longer t" there and stays whole on the page.
const std::vector<LeagueGame> kTwoGames = {Game("ACME", 1, 1230, "Jo Bloggs"),
                                           Game("BETA-BBS", 7, 40, "A name much longer than twenty", false)};

// Gives each test two scratch folders named after it. Output goes to a folder apart from the
// door's, so that a test can demand that the door folder is the same after a run as before it.
class ScoresTool : public ::testing::Test {
 protected:
  ScoresTool()
      : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
        out_(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-out") {}

  // The door folder goes last, after the options, so an option that takes a value must come with
  // it: a trailing "--html" would be followed by the folder's path.
  ToolRun Scores(std::vector<std::string> args) {
    args.push_back(dir_.path());
    return RunTool(SKARROW_SCORES, args, out_.path());
  }

  // The three forms written in one run into files of out_, as a cron line
  // does, and read back; empty forms (and a failure) when the run fails.
  struct Forms {
    std::string ansi;
    std::string ascii;
    std::string html;
  };
  Forms WriteEachForm() {
    const std::string ansiFile = out_.path() + "/scores.ans";
    const std::string asciiFile = out_.path() + "/scores.asc";
    const std::string htmlFile = out_.path() + "/scores.html";
    const ToolRun run = Scores({"--ansi", ansiFile, "--ascii", asciiFile, "--html", htmlFile});
    // A gtest ASSERT returns without a value and cannot be used in a function that returns one.
    // The failure is recorded here instead, and callers stop on HasFailure() before they look into
    // the empty forms.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (run.exitCode != 0) return {};
    return Forms{ReadWholeFile(ansiFile), ReadWholeFile(asciiFile), ReadWholeFile(htmlFile)};
  }

  ScratchDir dir_;  // the door folder
  ScratchDir out_;  // where the bulletins go
};

// Fails for each byte of an ASCII bulletin that is not printable ASCII, CR
// or LF.
void ExpectPrintableAscii(const std::string& ascii) {
  // Taken as unsigned, a byte from 0x80 up fails the range test with its real value in the
  // message; as a signed char it would print as a negative number.
  for (unsigned char c : ascii) {
    EXPECT_TRUE((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n') << "byte " << static_cast<int>(c);
  }
}

// The bytes of an ANSI bulletin that act on a CP437 terminal (a BBS
// caller's) other than "ESC [ ... m" (colours), CR and LF; empty when there
// is none.
std::string ActingBytes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      std::size_t end = i + 1;
      // Up to 12 bytes from the ESC go back, enough to recognise the sequence in the failure
      // message.
      if (end >= bytes.size() || bytes[end] != '[') return bytes.substr(i, 12);
      for (++end; end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';');
           ++end) {
      }
      if (end >= bytes.size() || bytes[end] != 'm') return bytes.substr(i, 12);
      // Leaves i on the closing m, and the loop's ++i steps past it. For "ESC [0;1;36m" the inner
      // loop walks over the digits and semicolons to the m and the scan goes on; for "ESC [2J" it
      // stops at the J and the sequence is reported.
      i = end;
    } else if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) {
      return "byte " + std::to_string(c);
    }
  }
  // Bytes from 0x80 up have passed, because they are letters and signs in CP437. A C1 control
  // written as UTF-8 passes as well, so the callers search for that pair themselves.
  return "";
}

TEST_F(ScoresTool, TheBulletinsAreTheDoorsTableInText) {
  dir_.Write("pedescor.dat", ScoreList({{120, "Ann who died in room 3"}, {90, "Bob who escaped from room 2"}}));
  const ToolRun ascii = Scores({});
  ASSERT_EQ(ascii.exitCode, 0) << ascii.err;
  // The door places its border in column 5; a text file has no cursor, so four blanks stand in for
  // that, followed by the two blanks of the border itself. Entry lines start in column 6 and get
  // five.
  const std::string border = "      (*>------------------------------------------------------------<*)  \r\n";
  EXPECT_EQ(ascii.out, border +
                           "       |                    Skarrowpit High Scores                    |   \r\n" + border +
                           "       |   1]   120 by Ann who died in room 3                         |  \r\n"
                           "       |   2]    90 by Bob who escaped from room 2                    |  \r\n" +
                           border);

  const ToolRun ansi = Scores({"--ansi", "-"});
  ASSERT_EQ(ansi.exitCode, 0) << ansi.err;
  // The text has 22 characters and is padded to 46, hence 24 blanks. They come before the colour
  // change, so the bar of the frame keeps its own colour.
  EXPECT_NE(ansi.out.find("     \x1b[0;1;36m  |  \x1b[0;1m 1]   120 by Ann who died in room 3" + std::string(24, ' ') +
                          "\x1b[0;1;36m |  \x1b[0m\r\n"),
            std::string::npos)
      << ansi.out;
  EXPECT_NE(ansi.out.find("\x1b[0;1;33m                    Skarrowpit High Scores                    "),
            std::string::npos);
}

TEST_F(ScoresTool, HostileNamesCannotActInAnyForm) {
  dir_.Write("pedescor.dat", ScoreList(kHostile));
  const Forms forms = WriteEachForm();
  // Without this the searches below would run on empty strings, and those for absent text would
  // pass.
  ASSERT_FALSE(HasFailure());

  const std::string& ansi = forms.ansi;
  EXPECT_EQ(ActingBytes(ansi), "");
  // The bytes C2 9B are the UTF-8 form of the control CSI, which starts a sequence just as ESC [
  // does. ActingBytes judges by CP437 and does not see them.
  EXPECT_EQ(ansi.find("\xc2\x9b"), std::string::npos) << "no C1 control for a UTF-8 terminal either";
  // Byte 0x81 is the CP437 u with two dots. The three forms treat it differently: it stays as it
  // is here, becomes a plain u in the ASCII bulletin, and becomes the UTF-8 pair C3 BC on the
  // page.
  EXPECT_NE(ansi.find("M\x81ller who died in room 6"), std::string::npos) << "CP437 stays CP437";
  // The file says -25536, the 16-bit signed form of the score: -25536 + 65536 = 40000.
  EXPECT_NE(ansi.find("40000 by Big"), std::string::npos);
  EXPECT_NE(ansi.find(" by " + kLongName.substr(0, 46) + "\x1b[0;1;36m |"), std::string::npos)
      << "a long text is cut so the frame holds";

  const std::string& ascii = forms.ascii;
  ExpectPrintableAscii(ascii);
  EXPECT_NE(ascii.find("Muller who died in room 6"), std::string::npos) << ascii;

  const std::string& html = forms.html;
  // The tags must not survive as markup, and the page must name no outside address, style import
  // or url() that would make a browser fetch something. The three control bytes must be gone too.
  for (const char* absent : {"<script", "<img", "http:", "https:", "url(", "@import", "\x1b", "\x07", "\x9b"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
  for (const char* present :
       {"&lt;script&gt;alert(1)&lt;/script&gt; who died in room 3",
        "&lt;img src=x onerror=alert(2)&gt; &amp; &quot;quotes&quot; &#39;too&#39; who died in room 4",
        "M\xc3\xbcller who died in room 6", "content=\"default-src 'none'; style-src 'unsafe-inline'\"",
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"}) {
    EXPECT_NE(html.find(present), std::string::npos) << present;
  }
  EXPECT_NE(html.find(kLongName + " who died in room 9"), std::string::npos) << "the page shows a text whole";
}

TEST_F(ScoresTool, ReadsUnderTheDoorsLocksAndNeverChangesTheFile) {
  const std::string list = ScoreList(kHostile);
  dir_.Write("pedescor.dat", list);
  const std::string path = dir_.path() + "/pedescor.dat";
  struct stat before {};
  ::stat(path.c_str(), &before);
  // The names in the folder before the run; a lock file or temporary file that the tool left there
  // would show up as an extra one afterwards.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename());

  // An update in progress holds the list exclusively; the tool waits and
  // tries again, two seconds later, as the door's table does.
  const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // A write lock needs a descriptor open for writing, hence O_RDWR. O_CLOEXEC keeps the descriptor
  // out of programs started by exec: a copy held by the tool would share this open file, and the
  // lock would outlast the close in the thread below.
  ASSERT_GE(writer, 0);
  // Zeroed on purpose: l_start and l_len of 0 cover the whole file, and an OFD lock requires l_pid
  // to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // An OFD lock belongs to the open file, not to the process or thread, so closing the descriptor
  // in the other thread releases it.
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);
  // 2500 ms is longer than one wait of two seconds, so a try made right after the first wait still
  // finds the list held. The run cannot end well before the release, and the check for 2000 ms
  // leaves half a second for the tool's start.
  std::thread release([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::close(writer);
  });
  const ToolRun run = Scores({"--html", out_.path() + "/page.html"});
  // Joined before the checks, since destroying a thread that has not been joined ends the whole
  // test program.
  release.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(run.ms, 2000) << "it waited for the update";
  EXPECT_NE(ReadWholeFile(out_.path() + "/page.html").find("Ann who escaped from room 14"), std::string::npos);

  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(ReadWholeFile(path), list);
  // Equal content alone would also hold after a rewrite with the same bytes. The modification time
  // shows a write in place, and the inode number shows a new file renamed over the old one.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
  std::set<std::string> now;
  for (const auto& e : fs::directory_iterator(dir_.path())) now.insert(e.path().filename());
  EXPECT_EQ(now, names) << "nothing made in the door folder";
}

TEST_F(ScoresTool, SaysWhatStopsIt) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  };
  // The first case needs a folder without pedescor.dat, so the loop has to run before the list is
  // written further down. With 0 and 101 refused here and 100 accepted at the end, the test fixes
  // the upper limit of --top at 100 and rules out 0.
  const Case cases[] = {
      {"no list yet", {}, "there is no score file yet"},
      {"a bad count", {"--top", "0"}, "Usage: skarrow-scores"},
      {"too many", {"--top", "101"}, "Usage: skarrow-scores"},
      {"a count that is no number", {"--top", "ten"}, "Usage: skarrow-scores"},
      {"an unknown option", {"--colour"}, "Usage: skarrow-scores"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Scores(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Shorter than a single two-second wait, so one retry would already break it. A missing list
    // is reported at once here, unlike in the door's own table, which tries six times.
    EXPECT_LT(run.ms, 1500) << "no waiting for a list that is not there";
  }
  dir_.Write("pedescor.dat", ScoreList({{5, "Ann who died in room 1"}}));
  const ToolRun unwritable = Scores({"--html", out_.path() + "/no/such/folder/page.html"});
  EXPECT_EQ(unwritable.exitCode, 1);
  // The message has to name the file that could not be written, as one run may write several.
  EXPECT_NE(unwritable.err.find("no/such/folder/page.html"), std::string::npos) << unwritable.err;
  // --top takes what the list holds, and no more.
  const ToolRun top = Scores({"--top", "100"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find(" 1]     5 by Ann who died in room 1"), std::string::npos) << top.out;
  EXPECT_EQ(top.out.find(" 2]"), std::string::npos) << top.out;
}

// Two high scores, and each form of them as the tool has always written it
// for a folder of no league.
const std::string kTwoScores = ScoreList({{120, "Ann who died in room 3"}, {90, "Bob who escaped from room 2"}});
// Compared whole, so a changed blank or line end anywhere in the table fails the tests that use
// it. The league tests also use it as the first part of the longer bulletin.
const std::string kTwoScoresAscii =
    "      (*>------------------------------------------------------------<*)  \r\n"
    "       |                    Skarrowpit High Scores                    |   \r\n"
    "      (*>------------------------------------------------------------<*)  \r\n"
    "       |   1]   120 by Ann who died in room 3                         |  \r\n"
    "       |   2]    90 by Bob who escaped from room 2                    |  \r\n"
    "      (*>------------------------------------------------------------<*)  \r\n";
// Each line sets its colours again and ends with a reset, so no colour runs on into the next line.
// The first entry is bold (0;1m) and the second plain (0m), as in the door's table.
const std::string kTwoScoresAnsi =
    "\x1b[0m    \x1b[0;1;36m  (*>------------------------------------------------------------<*)  \x1b[0m\r\n"
    "    \x1b[0;1;36m   |\x1b[0;1;33m                    Skarrowpit High Scores                    \x1b[0;1;36m|   "
    "\x1b[0m\r\n"
    "    \x1b[0;1;36m  (*>------------------------------------------------------------<*)  \x1b[0m\r\n"
    "     \x1b[0;1;36m  |  \x1b[0;1m 1]   120 by Ann who died in room 3                        \x1b[0;1;36m |  "
    "\x1b[0m\r\n"
    "     \x1b[0;1;36m  |  \x1b[0m 2]    90 by Bob who escaped from room 2                   \x1b[0;1;36m |  "
    "\x1b[0m\r\n"
    "    \x1b[0;1;36m  (*>------------------------------------------------------------<*)  \x1b[0m\r\n";
// A raw string: what stands between the parentheses is compared byte for byte with the tool's
// output, line breaks and the final newline included. The text starts right behind the opening
// parenthesis, because a line break there would become part of the page.
const std::string kTwoScoresHtml = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Skarrowpit High Scores</title>
<style>
body { margin: 0; padding: 1em 0.5em; background: #000; color: #aaa; font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 1.1rem; }
main { max-width: 46em; margin: 0 auto; }
h1 { color: #ff5; font-size: 1.4rem; text-align: center; border: 2px solid #5ff; padding: 0.4em; }
table { width: 100%; border-collapse: collapse; margin-bottom: 2em; }
th, td { padding: 0.3em 0.5em; text-align: left; vertical-align: top; }
th { color: #5ff; border-bottom: 1px solid #5ff; }
td.place, td.score, th.place, th.score { text-align: right; white-space: nowrap; }
td.text { overflow-wrap: anywhere; word-break: break-word; }
tr.best td { color: #fff; font-weight: bold; }
tbody tr:nth-child(even) { background: #111; }
</style>
</head>
<body>
<main>
<section>
<h1>Skarrowpit High Scores</h1>
<table>
<thead><tr><th class="place">#</th><th class="score">Score</th><th class="text">By</th></tr></thead>
<tbody>
<tr class="best"><td class="place">1</td><td class="score">120</td><td class="text">Ann who died in room 3</td></tr>
<tr><td class="place">2</td><td class="score">90</td><td class="text">Bob who escaped from room 2</td></tr>
</tbody>
</table>
</section>
</main>
</body>
</html>
)";

TEST_F(ScoresTool, TheLeagueTableFollowsTheHighScoresInEachBulletin) {
  dir_.Write("pedescor.dat", kTwoScores);
  JoinLeague(dir_, kTwoGames);
  const std::string border = "      (*>------------------------------------------------------------<*)  \r\n";
  const ToolRun ascii = Scores({});
  ASSERT_EQ(ascii.exitCode, 0) << ascii.err;
  // The high scores come first, unchanged, then one empty line and the league's own frame. Heading
  // lines are centred in 62 columns: the title has 37 characters, so 25 blanks remain, 12 on the
  // left and 13 on the right.
  EXPECT_EQ(ascii.out, kTwoScoresAscii + "\r\n" + border +
                           "       |            Friday Night - league table, season 3             |   \r\n"
                           "       |              revision 41 of 2027-01-03, 2 games              |   \r\n" +
                           border +
                           "       |   1]  1230 ACME             Jo Bloggs            escaped 7   |  \r\n"
                           "       |   2]    40 BETA-BBS         A name much longer t died in 3   |  \r\n" +
                           border);

  const std::string frame = "    \x1b[0;1;36m  (*>------------------------------------------------------------<*)  \x1b[0m\r\n";
  const ToolRun ansi = Scores({"--ansi", "-"});
  ASSERT_EQ(ansi.exitCode, 0) << ansi.err;
  // The title line is yellow like that of the high scores, while the revision line goes back to
  // the plain colour between the coloured bars.
  EXPECT_EQ(ansi.out,
            kTwoScoresAnsi + "\r\n" + frame +
                "    \x1b[0;1;36m   |\x1b[0;1;33m            Friday Night - league table, season 3             "
                "\x1b[0;1;36m|   \x1b[0m\r\n"
                "    \x1b[0;1;36m   |\x1b[0m              revision 41 of 2027-01-03, 2 games              "
                "\x1b[0;1;36m|   \x1b[0m\r\n" +
                frame +
                "     \x1b[0;1;36m  |  \x1b[0;1m 1]  1230 ACME             Jo Bloggs            escaped 7  "
                "\x1b[0;1;36m |  \x1b[0m\r\n"
                "     \x1b[0;1;36m  |  \x1b[0m 2]    40 BETA-BBS         A name much longer t died in 3  "
                "\x1b[0;1;36m |  \x1b[0m\r\n" +
                frame);

  // --top counts the league's rows too; a table of no games yet says so.
  const ToolRun top = Scores({"--top", "1"});
  // The border straight after row 1 shows that the table ends there and is not filled up with
  // empty rows.
  EXPECT_NE(top.out.find(border + "       |   1]  1230 ACME             Jo Bloggs            escaped 7   |  \r\n" +
                         border),
            std::string::npos)
      << top.out;
  EXPECT_EQ(top.out.find("BETA-BBS"), std::string::npos) << top.out;
  // A table that has come but holds no games still shows its revision line, with "0 games".
  JoinLeague(dir_, {});
  const ToolRun empty = Scores({});
  EXPECT_NE(empty.out.find("revision 41 of 2027-01-03, 0 games              |   \r\n" + border +
                           "       |                 No games in this season yet.                 |   \r\n" + border),
            std::string::npos)
      << empty.out;
  // Member settings without a table are no error: this is how a folder looks after joining, before
  // the first table has arrived. The revision line then says so, and the rows are the same as for
  // an empty table.
  fs::remove(dir_.path() + "/league/table.dat");
  const ToolRun first = Scores({});
  EXPECT_NE(first.out.find("\r\n       |              no table has come from the hub yet              |   \r\n" +
                           border + "       |                 No games in this season yet.                 |   \r\n" +
                           border),
            std::string::npos)
      << first.out;
}

TEST_F(ScoresTool, ThePageHasTheLeagueTableAsASectionOfItsOwn) {
  dir_.Write("pedescor.dat", kTwoScores);
  JoinLeague(dir_, kTwoGames);
  const ToolRun run = Scores({"--html", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string scoresEnd = "</tbody>\n</table>\n</section>\n";
  // Both sections end with these same lines. find() gives the first match, the end of the high
  // scores, and what follows it must be the league's section and the end of the page.
  const std::size_t cut = run.out.find(scoresEnd);
  ASSERT_NE(cut, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(cut + scoresEnd.size()),
            "<section class=\"league\">\n"
            "<h1>Friday Night - league table, season 3</h1>\n"
            "<p class=\"revision\">revision 41 of 2027-01-03, 2 games</p>\n"
            "<table>\n"
            "<thead><tr><th class=\"place\">#</th><th class=\"score\">Score</th><th class=\"board\">Board</th>"
            "<th class=\"text\">Player</th><th class=\"ended\">Ended</th></tr></thead>\n"
            "<tbody>\n"
            "<tr class=\"best\"><td class=\"place\">1</td><td class=\"score\">1230</td><td class=\"board\">ACME</td>"
            "<td class=\"text\">Jo Bloggs</td><td class=\"ended\">escaped 7</td></tr>\n"
            "<tr><td class=\"place\">2</td><td class=\"score\">40</td><td class=\"board\">BETA-BBS</td>"
            "<td class=\"text\">A name much longer than twenty</td><td class=\"ended\">died in 3</td></tr>\n"
            "</tbody>\n</table>\n</section>\n</main>\n</body>\n</html>\n");
  EXPECT_NE(run.out.find("@media (max-width: 32em)"), std::string::npos) << "narrower gaps on a phone";
}

// A folder that does not belong to a league, and a league left out by the
// sysop, give each form byte for byte as before there was a league.
TEST_F(ScoresTool, WithoutALeagueEachFormIsAsItWas) {
  dir_.Write("pedescor.dat", kTwoScores);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything and get the folder as
    // an argument.
    void (*prepare)(const ScratchDir&);
    std::vector<std::string> args;
  };
  // The cases share one door folder and build on each other in this order. The first needs it
  // without a league folder, and the last damages just the table, counting on the member.conf that
  // the case before it wrote.
  const Case cases[] = {
      {"a folder of no league", [](const ScratchDir&) {}, {}},
      {"a league folder without the settings",
       [](const ScratchDir& dir) {
         JoinLeague(dir, kTwoGames);
         fs::remove(dir.path() + "/league/member.conf");
       },
       {}},
      {"a member with --no-league", [](const ScratchDir& dir) { JoinLeague(dir, kTwoGames); }, {"--no-league"}},
      {"a member whose table is damaged, with --no-league",
       [](const ScratchDir& dir) { dir.Write("league/table.dat", "SKARROW-LEAGUE TABLE 1\nleague %zz\n"); },
       {"--no-league"}},
  };
  // Each form is asked for in a run of its own with "-", which sends it to standard output, so the
  // bytes compared are the whole of that output.
  const struct {
    const char* option;
    const std::string& bytes;
  } forms[] = {{"--ascii", kTwoScoresAscii}, {"--ansi", kTwoScoresAnsi}, {"--html", kTwoScoresHtml}};
  for (const Case& c : cases) {
    c.prepare(dir_);
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(c.what) + ", " + form.option);
      std::vector<std::string> args = c.args;
      // The case's own options go in front; Scores then adds the door folder behind the "-".
      args.insert(args.end(), {form.option, "-"});
      const ToolRun run = Scores(args);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, form.bytes);
    }
  }
}

// What other boards send reaches the bulletins and the page: the names of
// the league table (and the league's own name) hold markup, controls of
// every kind, C1 controls raw and as UTF-8, CP437 letters and the longest
// name the table takes.
TEST_F(ScoresTool, HostileLeagueNamesCannotActInAnyForm) {
  dir_.Write("pedescor.dat", kTwoScores);
  const std::string longName(kLeagueTextLimit, 'W');
  // GAMMA's name is built with its length of 30, because it holds a NUL at which a plain literal
  // would end. The literals split after \x9b keep digits such as 31 from being read as part of the
  // hex escape.
  JoinLeague(dir_,
             {Game("ACME", 1, 900, "<script>alert(3)</script>"),
              Game("BETA", 2, 800, "<img src=x onerror=alert(4)> & \"q\" 'x'"),
              Game("GAMMA", 3, 700, std::string("Esc\x1b[2J\x1b]0;owned\x07 NUL\0 CR\r LF\n", 30)),
              Game("DELTA", 4, 600, "CSI\x9b" "31m C2\xc2\x9b" "1m"), Game("EPS", 5, 500, "M\x81ller"),
              Game("ZETA", 6, 400, longName)},
             "<b>Evil</b>\x1b[5m\xc2\x9b" "2J");
  const Forms forms = WriteEachForm();
  ASSERT_FALSE(HasFailure());

  const std::string& ansi = forms.ansi;
  EXPECT_EQ(ActingBytes(ansi), "");
  EXPECT_EQ(ansi.find("\xc2\x9b"), std::string::npos) << "no C1 control for a UTF-8 terminal either";
  // Each control byte becomes one blank and the rest of its sequence stays as harmless text: ESC
  // [5m turns into " [5m". In the pair C2 9B the first byte becomes a blank, while 9B stays as the
  // CP437 cent sign.
  EXPECT_NE(ansi.find("<b>Evil</b> [5m \x9b" "2J - league table, season 3"), std::string::npos) << ansi;
  EXPECT_NE(ansi.find(" 1]   900 ACME             <script>alert(3)</sc escaped 7"), std::string::npos) << ansi;
  // The cut comes after the controls are replaced: "Esc", a blank, "[2J", a blank, "]0;owned", two
  // blanks and "NU" make the 20 columns.
  EXPECT_NE(ansi.find(" 3]   700 GAMMA            Esc [2J ]0;owned  NU escaped 7"), std::string::npos) << ansi;
  EXPECT_NE(ansi.find(" 4]   600 DELTA            CSI\x9b" "31m C2 \x9b" "1m       escaped 7"), std::string::npos)
      << "a lone 0x9B is the CP437 cent sign; the 0xC2 before it goes";
  EXPECT_NE(ansi.find(" 5]   500 EPS              M\x81ller"), std::string::npos) << "CP437 stays CP437";
  EXPECT_NE(ansi.find(" 6]   400 ZETA             " + longName.substr(0, 20) + " escaped 7"), std::string::npos)
      << "a long name is cut so the frame holds";

  const std::string& ascii = forms.ascii;
  ExpectPrintableAscii(ascii);
  EXPECT_NE(ascii.find(" 5]   500 EPS              Muller     "), std::string::npos) << ascii;
  // Every line of both bulletins stays within 80 columns.
  for (const std::string* bulletin : {&ansi, &ascii}) {
    std::istringstream lines(*bulletin);
    for (std::string line; std::getline(lines, line);) {
      std::string seen;
      // Counts the columns a caller sees: a colour sequence takes none, so i jumps from its ESC to
      // its m. That fits because ActingBytes, checked above, accepts no other sequence. The
      // carriage return is left out as well, and getline has taken the line feed.
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {
          i = line.find('m', i);
        } else if (line[i] != '\r') {
          seen += line[i];
        }
      }
      EXPECT_LE(seen.size(), 80u) << seen;
    }
  }

  const std::string& html = forms.html;
  for (const char* absent : {"<script", "<img", "<b>", "http:", "https:", "url(", "@import", "\x1b", "\x07", "\x9b"}) {
    EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  }
  // Needs a search of its own, since "\0" in the list above would be an empty C string, which
  // find() reports in any text.
  EXPECT_EQ(html.find('\0'), std::string::npos);
  // The page is UTF-8, so CP437 bytes are converted: 9B becomes the cent sign C2 A2 and 81 becomes
  // C3 BC. Controls turn into blanks as in the bulletins, but names are not cut, so GAMMA's runs
  // on to "LF" and the longest name stands whole.
  for (const std::string& present :
       {std::string("<h1>&lt;b&gt;Evil&lt;/b&gt; [5m \xc2\xa2" "2J - league table, season 3</h1>"),
        std::string("<td class=\"text\">&lt;script&gt;alert(3)&lt;/script&gt;</td>"),
        std::string("<td class=\"text\">&lt;img src=x onerror=alert(4)&gt; &amp; &quot;q&quot; &#39;x&#39;</td>"),
        std::string("<td class=\"text\">Esc [2J ]0;owned  NUL  CR  LF </td>"),
        std::string("<td class=\"text\">M\xc3\xbcller</td>"), "<td class=\"text\">" + longName + "</td>"}) {
    EXPECT_NE(html.find(present), std::string::npos) << present;
  }
}

// The league's files are only read; a table that cannot be read leaves the
// files of the last run as they were.
TEST_F(ScoresTool, ReadsTheLeagueTableAndChangesNoFileOfIt) {
  dir_.Write("pedescor.dat", kTwoScores);
  JoinLeague(dir_, kTwoGames);
  // A journal beside the table gives the snapshot another league file to watch.
  dir_.Write("league/games.jnl", "SKARROW-LEAGUE JOURNAL 1 ACME 1767225600 *00000000\n");
  // Takes one line for each file or folder: path, inode, modification time and content. The time
  // of last access is left out because reading may change it.
  auto snapshot = [this] {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      files.push_back(e.path().string() + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) +
                      "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                      (e.is_regular_file() ? ReadWholeFile(e.path()) : std::string("folder")));
    }
    // Directory order is not specified, so two walks over the same tree are comparable only once
    // sorted.
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<std::string> before = snapshot();
  const std::string page = out_.path() + "/page.html";
  const std::string bulletin = out_.path() + "/scores.asc";
  const ToolRun run = Scores({"--html", page, "--ascii", bulletin});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadWholeFile(page).find("<td class=\"text\">Jo Bloggs</td>"), std::string::npos);
  EXPECT_NE(ReadWholeFile(bulletin).find(" 1]  1230 ACME "), std::string::npos);
  EXPECT_EQ(snapshot(), before) << "nothing of the door folder changed or made";

  // What the good run wrote is kept here, to be compared after each failing run below that names
  // the same two files.
  const std::string pageBefore = ReadWholeFile(page);
  const std::string bulletinBefore = ReadWholeFile(bulletin);
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    const char* says;
  } cases[] = {
      {"a damaged table", "league/table.dat", "SKARROW-LEAGUE TABLE 1\nleague %zz\n", "league/table.dat: "},
      {"a table of another version", "league/table.dat", "SKARROW-LEAGUE TABLE 9\n", "league/table.dat: "},
      {"settings without a board", "league/member.conf", "league Friday%20Night\n", "league/member.conf: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts good settings and a good table back first, so that the one file written next is the
    // only bad one in this case.
    JoinLeague(dir_, kTwoGames);
    dir_.Write(c.file, c.content);
    const ToolRun failed = Scores({"--html", page, "--ascii", bulletin});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find(c.says), std::string::npos) << failed.err;
    // The message also has to offer the way on: with --no-league the high scores can still be
    // written.
    EXPECT_NE(failed.err.find("--no-league"), std::string::npos) << failed.err;
    // Both outputs stay as they were, though the high scores themselves could be read. The
    // league's files therefore have to be checked before either output is replaced.
    EXPECT_EQ(ReadWholeFile(page), pageBefore);
    EXPECT_EQ(ReadWholeFile(bulletin), bulletinBefore);
  }
}

// Tests for execute permission, so a file that is there but cannot be run counts as not installed.
bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

// The page as a browser shows it: Debian's Chromium, headless, takes a
// screenshot of a window `size` ("900,700", in CSS pixels) at `scale`
// device pixels to one, and Tesseract reads it. The lines it reads, blank
// ones left out; empty with a failure recorded when either fails.
std::vector<std::string> ReadBackInChromium(const ScratchDir& out, const std::string& page, const std::string& size,
                                            const std::string& scale) {
  const std::string shot = page + ".png";
  // The profile goes into the scratch folder, so a run neither uses nor changes the user's own.
  // Scrollbars are hidden because they would take width from the page and show up in the picture.
  std::vector<std::string> args{"--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--hide-scrollbars",
                                "--user-data-dir=" + out.path() + "/chromium-profile",
                                "--window-size=" + size,
                                "--force-device-scale-factor=" + scale,
                                "--screenshot=" + shot};
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) args.emplace_back("--no-sandbox");
  args.push_back("file://" + page);
  const ToolRun browser = RunTool("/usr/bin/chromium", args, out.path());
  EXPECT_EQ(browser.exitCode, 0) << browser.err;
  EXPECT_TRUE(fs::exists(shot)) << browser.err;
  // The checks above record a failure but do not return, so this stops before Tesseract is given a
  // picture that may not exist.
  if (browser.exitCode != 0 || !fs::exists(shot)) return {};
  // Page mode 6 reads the picture as one uniform block of text, which gives a table row as one
  // line with its cells side by side. The "-" sends the text to standard output.
  const ToolRun ocr = RunTool("/usr/bin/tesseract", {shot, "-", "--psm", "6"}, out.path());
  EXPECT_EQ(ocr.exitCode, 0) << ocr.err;
  std::vector<std::string> lines;
  std::istringstream text(ocr.out);
  for (std::string line; std::getline(text, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // Dropping empty lines is also what allows FirstRow to look at the first character of a line
    // unchecked.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The first line at or after `from` that begins with a place: a table's
// first row.
std::size_t FirstRow(const std::vector<std::string>& lines, std::size_t from) {
  while (from < lines.size() && !std::isdigit(static_cast<unsigned char>(lines[from][0]))) ++from;
  // Equal to lines.size() when no line starts with a digit, so callers compare it with the size
  // before they read a row.
  return from;
}

// For failure messages, which then show the whole text that was read.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The best entry's row reads as it should, and the markup in a name is
// shown as text.
TEST_F(ScoresTool, ThePageReadsRightInChromium) {
  if (!Installed("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium: apt install chromium";
  if (!Installed("/usr/bin/tesseract")) GTEST_SKIP() << "no Tesseract: apt install tesseract-ocr";
  dir_.Write("pedescor.dat", ScoreList(kHostile));
  const std::string page = out_.path() + "/scores.html";
  ASSERT_EQ(Scores({"--html", page}).exitCode, 0);
  const std::vector<std::string> lines = ReadBackInChromium(out_, page, "900,700", "1");
  // The heading and the column titles start with no digit, so the search from the top passes over
  // them to place 1.
  const std::size_t first = FirstRow(lines, 0);
  ASSERT_LT(first + 1, lines.size()) << Joined(lines);
  EXPECT_EQ(lines[first], "1 4242 Ann who escaped from room 14") << Joined(lines);
  // Compares just the start of the line, up to the closing tag shown as text; the rest of the row
  // is left open.
  EXPECT_EQ(lines[first + 1].rfind("2 3000 <script>alert(1)</script>", 0), 0u) << Joined(lines);
}

// On a phone (390 CSS pixels wide, two device pixels to one) the league's
// section under the high scores keeps a game on one line: the best game's
// row, under the revision's line, with the board, the player's name (markup
// shown as text) and how the game ended side by side.
TEST_F(ScoresTool, TheLeagueTableReadsRightOnAPhone) {
  if (!Installed("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium: apt install chromium";
  if (!Installed("/usr/bin/tesseract")) GTEST_SKIP() << "no Tesseract: apt install tesseract-ocr";
  dir_.Write("pedescor.dat", kTwoScores);
  JoinLeague(dir_, {Game("BETA-BBS", 3, 1230, "Jo <b>Bloggs</b>"), Game("ACME", 1, 40, "Ann", false)});
  const std::string page = out_.path() + "/scores.html";
  ASSERT_EQ(Scores({"--html", page}).exitCode, 0);
  const std::vector<std::string> lines = ReadBackInChromium(out_, page, "390,700", "2");
  // The high scores stand above and their rows start with a digit too, so a search from the top
  // would find "1 120 Ann ..." first. The revision's line marks where the league's section begins,
  // and the search goes on from the line after it.
  const auto revision = std::find(lines.begin(), lines.end(), "revision 41 of 2027-01-03, 2 games");
  ASSERT_NE(revision, lines.end()) << Joined(lines);
  const std::size_t first = FirstRow(lines, static_cast<std::size_t>(revision - lines.begin()) + 1);
  ASSERT_LT(first + 1, lines.size()) << Joined(lines);
  // A row broken over two lines would fail here, because place, score, board, name and ending have
  // to be read as one line at this width.
  EXPECT_EQ(lines[first], "1 1230 BETA-BBS Jo <b>Bloggs</b> escaped 7") << Joined(lines);
  EXPECT_EQ(lines[first + 1], "2 40 ACME Ann died in 3") << Joined(lines);
}

}  // namespace
}  // namespace skarrow

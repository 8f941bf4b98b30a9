#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "support/pty_harness.h"

namespace skarrow {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  int64_t ms = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with standard output and error into files, as cron does.
ToolRun RunProgram(const std::string& binary, const std::vector<std::string>& args, const std::string& scratch) {
  const std::string outFile = scratch + "/stdout.txt";
  const std::string errFile = scratch + "/stderr.txt";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(outFile.c_str(), "wb", stdout);
    std::freopen(errFile.c_str(), "wb", stderr);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ToolRun run;
  run.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(outFile);
  run.err = ReadAll(errFile);
  return run;
}

// A score file in the door's form: score and text lines, CR LF.
std::string ScoreList(const std::vector<std::pair<int, std::string>>& entries) {
  std::string list;
  for (const auto& [score, text] : entries) list += std::to_string(score) + "\r\n" + text + "\r\n";
  return list;
}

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

class ScoresTool : public ::testing::Test {
 protected:
  ScoresTool()
      : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
        out_(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-out") {}

  ToolRun Scores(std::vector<std::string> args) {
    args.push_back(dir_.path());
    return RunProgram(SKARROW_SCORES, args, out_.path());
  }

  ScratchDir dir_;  // the door folder
  ScratchDir out_;  // where the bulletins go
};

// The bytes of an ANSI bulletin that act on a CP437 terminal (a BBS
// caller's) other than "ESC [ ... m" (colours), CR and LF; empty when there
// is none.
std::string ActingBytes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      std::size_t end = i + 1;
      if (end >= bytes.size() || bytes[end] != '[') return bytes.substr(i, 12);
      for (++end; end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';');
           ++end) {
      }
      if (end >= bytes.size() || bytes[end] != 'm') return bytes.substr(i, 12);
      i = end;
    } else if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) {
      return "byte " + std::to_string(c);
    }
  }
  return "";
}

TEST_F(ScoresTool, TheBulletinsAreTheDoorsTableInText) {
  dir_.Write("pedescor.dat", ScoreList({{120, "Ann who died in room 3"}, {90, "Bob who escaped from room 2"}}));
  const ToolRun ascii = Scores({});
  ASSERT_EQ(ascii.exitCode, 0) << ascii.err;
  const std::string border = "      (*>------------------------------------------------------------<*)  \r\n";
  EXPECT_EQ(ascii.out, border +
                           "       |                    Skarrowpit High Scores                    |   \r\n" + border +
                           "       |   1]   120 by Ann who died in room 3                         |  \r\n"
                           "       |   2]    90 by Bob who escaped from room 2                    |  \r\n" +
                           border);

  const ToolRun ansi = Scores({"--ansi", "-"});
  ASSERT_EQ(ansi.exitCode, 0) << ansi.err;
  EXPECT_NE(ansi.out.find("     \x1b[0;1;36m  |  \x1b[0;1m 1]   120 by Ann who died in room 3" + std::string(24, ' ') +
                          "\x1b[0;1;36m |  \x1b[0m\r\n"),
            std::string::npos)
      << ansi.out;
  EXPECT_NE(ansi.out.find("\x1b[0;1;33m                    Skarrowpit High Scores                    "),
            std::string::npos);
}

TEST_F(ScoresTool, HostileNamesCannotActInAnyForm) {
  dir_.Write("pedescor.dat", ScoreList(kHostile));
  const std::string ansiFile = out_.path() + "/scores.ans";
  const std::string asciiFile = out_.path() + "/scores.asc";
  const std::string htmlFile = out_.path() + "/scores.html";
  const ToolRun run = Scores({"--ansi", ansiFile, "--ascii", asciiFile, "--html", htmlFile});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::string ansi = ReadAll(ansiFile);
  EXPECT_EQ(ActingBytes(ansi), "");
  EXPECT_EQ(ansi.find("\xc2\x9b"), std::string::npos) << "no C1 control for a UTF-8 terminal either";
  EXPECT_NE(ansi.find("M\x81ller who died in room 6"), std::string::npos) << "CP437 stays CP437";
  EXPECT_NE(ansi.find("40000 by Big"), std::string::npos);
  EXPECT_NE(ansi.find(" by " + kLongName.substr(0, 46) + "\x1b[0;1;36m |"), std::string::npos)
      << "a long text is cut so the frame holds";

  const std::string ascii = ReadAll(asciiFile);
  for (unsigned char c : ascii) {
    EXPECT_TRUE((c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n') << "byte " << static_cast<int>(c);
  }
  EXPECT_NE(ascii.find("Muller who died in room 6"), std::string::npos) << ascii;

  const std::string html = ReadAll(htmlFile);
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
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename());

  // An update in progress holds the list exclusively; the tool waits and
  // tries again, two seconds later, as the door's table does.
  const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &lock), 0);
  std::thread release([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ::close(writer);
  });
  const ToolRun run = Scores({"--html", out_.path() + "/page.html"});
  release.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(run.ms, 2000) << "it waited for the update";
  EXPECT_NE(ReadAll(out_.path() + "/page.html").find("Ann who escaped from room 14"), std::string::npos);

  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(ReadAll(path), list);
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
    EXPECT_LT(run.ms, 1500) << "no waiting for a list that is not there";
  }
  dir_.Write("pedescor.dat", ScoreList({{5, "Ann who died in room 1"}}));
  const ToolRun unwritable = Scores({"--html", out_.path() + "/no/such/folder/page.html"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("no/such/folder/page.html"), std::string::npos) << unwritable.err;
  // --top takes what the list holds, and no more.
  const ToolRun top = Scores({"--top", "100"});
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find(" 1]     5 by Ann who died in room 1"), std::string::npos) << top.out;
  EXPECT_EQ(top.out.find(" 2]"), std::string::npos) << top.out;
}

bool Installed(const char* path) { return ::access(path, X_OK) == 0; }

// The web page as a browser shows it: Debian's Chromium, headless, takes a
// screenshot, and Tesseract reads it. The best entry's row reads as it
// should, and the markup in a name is shown as text.
TEST_F(ScoresTool, ThePageReadsRightInChromium) {
  if (!Installed("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium: apt install chromium";
  if (!Installed("/usr/bin/tesseract")) GTEST_SKIP() << "no Tesseract: apt install tesseract-ocr";
  dir_.Write("pedescor.dat", ScoreList(kHostile));
  const std::string page = out_.path() + "/scores.html";
  ASSERT_EQ(Scores({"--html", page}).exitCode, 0);
  const std::string shot = out_.path() + "/scores.png";
  std::vector<std::string> args{"--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--hide-scrollbars",
                                "--user-data-dir=" + out_.path() + "/chromium-profile",
                                "--window-size=900,700",
                                "--screenshot=" + shot};
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) args.emplace_back("--no-sandbox");
  args.push_back("file://" + page);
  const ToolRun browser = RunProgram("/usr/bin/chromium", args, out_.path());
  ASSERT_EQ(browser.exitCode, 0) << browser.err;
  ASSERT_TRUE(fs::exists(shot)) << browser.err;
  const ToolRun ocr = RunProgram("/usr/bin/tesseract", {shot, "-", "--psm", "6"}, out_.path());
  ASSERT_EQ(ocr.exitCode, 0) << ocr.err;
  std::vector<std::string> lines;
  std::istringstream text(ocr.out);
  for (std::string line; std::getline(text, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  // The table's first row is the first line that begins with a place.
  std::size_t first = 0;
  while (first < lines.size() && !std::isdigit(static_cast<unsigned char>(lines[first][0]))) ++first;
  ASSERT_LT(first + 1, lines.size()) << ocr.out;
  EXPECT_EQ(lines[first], "1 4242 Ann who escaped from room 14") << ocr.out;
  EXPECT_EQ(lines[first + 1].rfind("2 3000 <script>alert(1)</script>", 0), 0u) << ocr.out;
}

}  // namespace
}  // namespace skarrow

/*
 * Writes events through the file log and the system log and reads back what arrived, either from
 * files in a scratch folder or from a datagram socket bound by the test. Time stamps differ on
 * every run, so a matcher checks only their shape and hands on the rest of the line for an exact
 * comparison. The planted-link cases share one routine, which builds a folder, writes one line and
 * looks at both the result and the files left behind. Setting SKARROW_LOG acts on the whole
 * process, so the test of the environment leaves it at "none".
 */
#include "platform/posix/posix_log.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

std::string Pid() { return std::to_string(::getpid()); }

// Whether `text` begins with a stamp of the shape `pattern`: d a digit, D a
// digit or a blank, A an upper-case and a a lower-case letter, s a sign; any
// other character stands for itself. Gives what follows the stamp.
bool Stamped(const std::string& text, const std::string& pattern, std::string& rest) {
  // A text shorter than the pattern fails here, before the loop could index past its end. On a
  // failure `rest` keeps its old value, so callers must look at the result first.
  if (text.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    bool ok = false;
    switch (pattern[i]) {
      case 'd': ok = digit; break;
      case 'D': ok = digit || c == ' '; break;
      case 'A': ok = c >= 'A' && c <= 'Z'; break;
      case 'a': ok = c >= 'a' && c <= 'z'; break;
      case 's': ok = c == '+' || c == '-'; break;
      default: ok = c == pattern[i]; break;
    }
    if (!ok) return false;
  }
  rest = text.substr(pattern.size());
  return true;
}

// The T and the colons stand for themselves. The zone is a sign and four digits without a colon,
// such as +0100, and the closing blank belongs to the stamp, so what follows starts at the
// program's name.
const std::string kFileStamp = "dddd-dd-ddTdd:dd:ddsdddd ";
// The D lets a day below ten come padded with a blank: day 5 arrives as a blank and a 5, day 15 as
// two digits.
const std::string kSyslogStamp = "Aaa Dd dd:dd:dd ";

// A system log of the test's own: a datagram socket in the scratch folder.
class FakeSystemLog {
 public:
  explicit FakeSystemLog(std::string path) : path_(std::move(path)) { Bind(); }
  ~FakeSystemLog() { Close(); }
  // A copy would hold the same descriptor and path, and the first of the two to go would close and
  // unlink them under the other.
  FakeSystemLog(const FakeSystemLog&) = delete;
  FakeSystemLog& operator=(const FakeSystemLog&) = delete;

  // The next message, or "" when none came within a moment.
  std::string Next() {
    // 200'000 microseconds are 0.2 seconds. Without this limit a message that never comes would
    // block recv() and hang the test.
    timeval wait{0, 200'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // A timeout gives -1 and an empty datagram 0; both come back as "".
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  // The daemon goes and comes back on a new socket at the same path.
  void Restart() {
    // The old socket must go first: Bind() overwrites fd_, and the old descriptor would leak. A
    // sender connected to the old socket does not reach the new one until it connects again.
    Close();
    Bind();
  }

 private:
  // Any name already at the path is unlinked before bind(), which otherwise fails with EADDRINUSE,
  // also for a socket file nobody listens on.
  void Bind() {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte less than the field holds; the address was zeroed above, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so that a second Close() cannot close a number the process has
    // since given to another file.
    fd_ = -1;
    ::unlink(path_.c_str());
  }

  std::string path_;
  int fd_ = -1;
};

// Gives each test a new folder under the build directory and removes it with all its content
// afterwards, so tests can use the same file names.
class PosixLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() replaces the six X in place, so it needs this writable string, and dir_ can take
    // the name only after the call.
    std::string templ = std::string(SKARROW_BUILD_DIR) + "/scratch-log-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The line feeds are stripped, and a last line without one still counts. A file that cannot be
  // opened gives an empty list, which the callers' counts then catch.
  std::vector<std::string> Lines(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string dir_;
};

TEST_F(PosixLog, AFileGetsOneStampedLinePerEvent) {
  auto log = OpenFileLog(Path("skarrow.log"), "");
  EXPECT_EQ(log->Name(), Path("skarrow.log"));
  EXPECT_TRUE(log->Write(LogLevel::Info, "node=1 start mode=LOCAL"));
  EXPECT_TRUE(log->Write(LogLevel::Error, "node=1 error source=map message=\"x\""));
  // Five times what the log keeps of one event; see the last check.
  EXPECT_TRUE(log->Write(LogLevel::Info, std::string(5000, 'z')));
  const auto lines = Lines("skarrow.log");
  // Fatal, because the checks below index the three lines.
  ASSERT_EQ(lines.size(), 3u);
  const std::string ident = "skarrow[" + Pid() + "]: ";
  std::string rest;
  ASSERT_TRUE(Stamped(lines[0], kFileStamp, rest)) << lines[0];
  EXPECT_EQ(rest, ident + "node=1 start mode=LOCAL");
  ASSERT_TRUE(Stamped(lines[1], kFileStamp, rest)) << lines[1];
  EXPECT_EQ(rest, ident + "node=1 error source=map message=\"x\"");
  // An overlong line is cut, and stays one line.
  ASSERT_TRUE(Stamped(lines[2], kFileStamp, rest)) << lines[2];
  // The limit of 1000 characters holds for the event's text alone: the stamp and the program's
  // name come on top of it.
  EXPECT_EQ(rest, ident + std::string(1000, 'z'));
}

// Every node writes its lines with O_APPEND, one write() each: lines of many
// nodes at once never mix.
TEST_F(PosixLog, ManyNodesAtOnceWriteWholeLines) {
  constexpr int kNodes = 8;
  constexpr int kLines = 400;
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each child opens the log itself, so no file offset is shared and only the appending keeps
    // the lines apart. It must leave through _exit(): returning would run the fixture's TearDown
    // in the child and delete the folder while other nodes still write.
    if (child == 0) {
      auto log = OpenFileLog(Path("shared.log"), "");
      bool ok = true;
      for (int i = 0; i < kLines; ++i) {
        // Mixes short and long lines: node 1 starts with 101 letters, node 8 ends with (399 * 37 +
        // 808) % 900 = 271. With at most 899 letters and a prefix of 27 characters a line stays
        // below the cut at 1000.
        const std::size_t length = static_cast<std::size_t>((i * 37 + node * 101) % 900);
        const std::string line = "node=" + std::to_string(node) + " line=" + std::to_string(i) +
                                 " length=" + std::to_string(length) + " " +
                                 std::string(length, static_cast<char>('a' + node));
        // Write() stands left of the &&, so it still runs after an earlier line has failed.
        ok = log->Write(LogLevel::Info, line) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  // All children must have ended before the file is read, or lines still to come would be taken
  // for lost ones.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // A node's entry springs up as 0 on first use, which is the number of its first line.
  std::map<int, int> next;  // per node, the line expected next
  int count = 0;
  for (const std::string& line : Lines("shared.log")) {
    std::string rest;
    ASSERT_TRUE(Stamped(line, kFileStamp, rest)) << "a broken line: " << line.substr(0, 120);
    int node = 0;
    int number = 0;
    std::size_t length = 0;
    // Set by %n to the place where the letters begin. Neither %n nor the skipped process id counts
    // in sscanf's result, hence 3. For a length of 0 it is the end of the text, where substr()
    // gives "".
    int used = 0;
    ASSERT_EQ(std::sscanf(rest.c_str(), "skarrow[%*d]: node=%d line=%d length=%zu %n", &node, &number, &length, &used),
              3)
        << "a broken line: " << line.substr(0, 120);
    // The count goes up by one per line, so a lost, doubled or swapped line of a node fails here,
    // however the nodes' lines interleave.
    EXPECT_EQ(number, next[node]++) << "node " << node << "'s lines in their order";
    // The letter depends on the node ('b' for node 1, 'i' for node 8), so a piece of another
    // node's line would show.
    EXPECT_EQ(rest.substr(static_cast<std::size_t>(used)), std::string(length, static_cast<char>('a' + node)));
    ++count;
  }
  EXPECT_EQ(count, kNodes * kLines);
}

TEST_F(PosixLog, AFolderThatGoesAndAPathThatIsNoFileFail) {
  FakeSystemLog system(Path("dev-log"));
  std::filesystem::create_directory(Path("logs"));
  auto log = OpenFileLog(Path("logs/skarrow.log"), Path("dev-log"));
  EXPECT_TRUE(log->Write(LogLevel::Info, "node=1 start"));
  std::filesystem::remove_all(Path("logs"));
  // Writing to a descriptor whose file was merely unlinked would succeed; the failure shows that
  // the path itself matters for each line.
  EXPECT_FALSE(log->Write(LogLevel::Info, "node=1 sysop key=F2"));
  EXPECT_EQ(log->Problem(), "No such file or directory");
  // The system log hears of it, for a node whose console nobody sees.
  const std::string told = system.Next();
  EXPECT_NE(told.find("skarrow[" + Pid() + "]: cannot write the log " + Path("logs/skarrow.log") +
                      " (No such file or directory); nothing more is logged there"),
            std::string::npos)
      << told;
  // The number in brackets is facility times 8 plus severity: user (1) and error (3) give 11.
  // rfind() from position 0 matches only at the start.
  EXPECT_EQ(told.rfind("<11>", 0), 0u) << told;

  std::filesystem::create_directory(Path("a-folder"));
  // Opening a folder as a log yields a log all the same; the problem shows at the first write.
  auto folder = OpenFileLog(Path("a-folder"), "");
  EXPECT_FALSE(folder->Write(LogLevel::Info, "node=1 start"));
  EXPECT_EQ(folder->Problem(), "Is a directory");
  // skarrow.log becomes a plain file only on the next line, after this log was opened, so the
  // error can come only from the write.
  auto underAFile = OpenFileLog(Path("skarrow.log/x"), "");
  std::ofstream(Path("skarrow.log")) << "";
  EXPECT_FALSE(underAFile->Write(LogLevel::Info, "node=1 start"));
  EXPECT_EQ(underAFile->Problem(), "Not a directory");
}

// Where others could plant a link (or a file in the log's place), the door
// must not append its lines, in which a caller chooses the name, to a file of
// the planter's choosing: the log file is refused in a folder others can
// write, unless the folder is sticky and the file is the door's own, and a
// link is followed only when it is the door's user's (or root's).
struct PlantedLog {
  const char* trace;
  mode_t folderMode;
  // Link holds the path the test itself uses, RelativeLink a "../" path, which leads to the right
  // file only when it is resolved from the link's folder.
  enum Kind { Missing, File, Link, RelativeLink } kind;
  bool foreign;         // the file or link belongs to another user (65534)
  std::string problem;  // empty: the line is written
};

class PosixLogPlanted : public PosixLog {
 protected:
  // Runs one case in a folder of its own: "precious" is the file a planted
  // link would lead to, beside the folder.
  void Run(const PlantedLog& c, int index) {
    SCOPED_TRACE(c.trace);
    const std::string folder = Path("folder" + std::to_string(index));
    const std::string precious = Path("precious" + std::to_string(index));
    const std::string log = folder + "/node.log";
    std::filesystem::create_directory(folder);
    std::ofstream(precious) << "precious\n";
    switch (c.kind) {
      case PlantedLog::Missing: break;
      case PlantedLog::File: std::ofstream(log) << ""; break;
      case PlantedLog::Link: std::filesystem::create_symlink(precious, log); break;
      case PlantedLog::RelativeLink:
        std::filesystem::create_symlink("../precious" + std::to_string(index), log);
        break;
    }
    if (c.foreign) {
      // lchown() changes the link itself; chown() would follow it and give away the precious file
      // instead.
      ASSERT_EQ(::lchown(log.c_str(), 65534, 65534), 0) << std::strerror(errno);
    }
    // Set last and by chmod(), because the mode given when a folder is made is narrowed by the
    // umask, which could take away the write bits under test.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    auto sink = OpenFileLog(log, "");
    const bool written = sink->Write(LogLevel::Info, "node=1 start caller=\"$(touch x)\"");
    const bool linked = c.kind == PlantedLog::Link || c.kind == PlantedLog::RelativeLink;
    // A line accepted through a link lands in the file the link leads to.
    const std::string wrote = linked ? precious : log;
    if (c.problem.empty()) {
      EXPECT_TRUE(written) << sink->Problem();
      EXPECT_NE(ReadWholeFile(wrote).find("node=1 start"), std::string::npos) << ReadWholeFile(wrote);
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(sink->Problem(), c.problem);
      EXPECT_EQ(ReadWholeFile(precious), "precious\n");
      // symlink_status() looks at the entry without following it. A refusal must neither remove
      // what was planted nor create a file where none was.
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(log)), c.kind != PlantedLog::Missing);
      EXPECT_EQ(ReadWholeFile(log), c.kind == PlantedLog::Link ? "precious\n" : "");
    }
    ::chmod(folder.c_str(), 0755);
  }
};

// The same kinds of entry pass at 0755 and 01777 but fail at 0777, so with the door's own files
// the folder's mode alone decides. Write permission for the group (0775) is no reason to refuse.
TEST_F(PosixLogPlanted, TheDoorsOwnFilesAndLinks) {
  const std::string shared = "in a folder others can write";
  const PlantedLog cases[] = {
      {"a new file in the door's folder", 0755, PlantedLog::Missing, false, ""},
      {"the sysop's own link", 0755, PlantedLog::Link, false, ""},
      {"the sysop's own relative link, from its folder", 0755, PlantedLog::RelativeLink, false, ""},
      {"a group may write the folder", 0775, PlantedLog::File, false, ""},
      {"no file yet in a folder others can write", 0777, PlantedLog::Missing, false, shared},
      {"the door's own file in a folder others can write", 0777, PlantedLog::File, false, shared},
      {"the door's own link in a folder others can write", 0777, PlantedLog::Link, false, shared},
      {"a new file in a sticky folder", 01777, PlantedLog::Missing, false, ""},
      {"the door's own file in a sticky folder", 01777, PlantedLog::File, false, ""},
      {"the door's own link in a sticky folder", 01777, PlantedLog::Link, false, ""},
  };
  int index = 0;
  for (const PlantedLog& c : cases) Run(c, index++);
}

TEST_F(PosixLogPlanted, AnotherUsersLinkOrFileIsRefused) {
  // Only root may give a file to another user, so the cases cannot be built without it.
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  // The order of the checks shows in the first case: the folder is blamed before the link's owner.
  // In the last case another user's file is accepted, as others cannot write to that folder.
  const PlantedLog cases[] = {
      {"a link planted in a folder others can write", 0777, PlantedLog::Link, true, "in a folder others can write"},
      {"a link of another user in the door's folder", 0755, PlantedLog::Link, true,
       "a symbolic link of another user"},
      {"a link of another user in a sticky folder", 01777, PlantedLog::Link, true, "a symbolic link of another user"},
      {"a file of another user in a sticky folder", 01777, PlantedLog::File, true,
       "another user's file in a folder others can write"},
      {"a file of another user in the door's folder", 0755, PlantedLog::File, true, ""},
  };
  int index = 0;
  for (const PlantedLog& c : cases) Run(c, index++);
}

TEST_F(PosixLog, TheSystemLogGetsOneDatagramPerLine) {
  FakeSystemLog system(Path("dev-log"));
  auto log = OpenSystemLog(Path("dev-log"));
  EXPECT_EQ(log->Name(), "syslog " + Path("dev-log"));
  EXPECT_TRUE(log->Write(LogLevel::Info, "node=2 start mode=DOORSYS"));
  EXPECT_TRUE(log->Write(LogLevel::Error, "node=2 error source=drop-file"));
  const std::string ident = "skarrow[" + Pid() + "]: ";
  std::string rest;
  const std::string info = system.Next();
  // User facility (1) times 8 plus severity info (6) is 14. The prefix is four characters long,
  // hence substr(4) below.
  ASSERT_EQ(info.rfind("<14>", 0), 0u) << info;
  ASSERT_TRUE(Stamped(info.substr(4), kSyslogStamp, rest)) << info;
  EXPECT_EQ(rest, ident + "node=2 start mode=DOORSYS");
  const std::string error = system.Next();
  ASSERT_EQ(error.rfind("<11>", 0), 0u) << error;
  ASSERT_TRUE(Stamped(error.substr(4), kSyslogStamp, rest)) << error;
  EXPECT_EQ(rest, ident + "node=2 error source=drop-file");

  // The daemon restarted: the next line finds the new socket.
  system.Restart();
  EXPECT_TRUE(log->Write(LogLevel::Info, "node=2 end reason=quit"));
  EXPECT_NE(system.Next().find("node=2 end reason=quit"), std::string::npos);
}

// Nobody reads from this socket, so its queue soon fills and a blocking send would wait for ever.
// Write() has to report success for the dropped lines too, since a full queue is no problem of the
// log.
TEST_F(PosixLog, ASystemLogThatTakesNothingNeverHoldsTheGame) {
  FakeSystemLog system(Path("dev-log"));
  auto log = OpenSystemLog(Path("dev-log"));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20'000; ++i) ASSERT_TRUE(log->Write(LogLevel::Info, "node=3 line " + std::to_string(i)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "a full socket drops lines instead of waiting";
}

TEST_F(PosixLog, NoSystemLogIsAProblemOnlyWhenTheSysopNamedIt) {
  auto named = OpenSystemLog(Path("no-such-socket"), SystemLogChoice::Named);
  // Opening a named socket that is not there still gives a log; the first write fails.
  EXPECT_FALSE(named->Write(LogLevel::Info, "node=1 start"));
  EXPECT_EQ(named->Problem(), "No such file or directory");

  // The log nobody chose drops its lines as syslog(3) does, and finds a
  // daemon that starts later.
  auto quiet = OpenSystemLog(Path("dev-log"), SystemLogChoice::Default);
  EXPECT_TRUE(quiet->Write(LogLevel::Info, "node=1 start"));
  EXPECT_TRUE(quiet->Write(LogLevel::Info, "node=1 sysop key=F2"));
  FakeSystemLog system(Path("dev-log"));
  EXPECT_TRUE(quiet->Write(LogLevel::Info, "node=1 end reason=quit"));
  // The first message to arrive is the third line: the two written before the socket existed were
  // dropped, not kept for later.
  const std::string line = system.Next();
  EXPECT_NE(line.find("node=1 end reason=quit"), std::string::npos) << line;
}

TEST_F(PosixLog, TheTargetAndTheEnvironment) {
  struct Case {
    const char* trace;
    std::string target;
    const char* environment;  // nullptr: not set
    std::string name;         // "": no log
  };
  // The option comes before the variable, and the variable before the default. "none" and "syslog"
  // count in any case of letters.
  const Case cases[] = {
      {"the default", "", nullptr, "syslog /dev/log"},
      {"the variable", "", "/var/log/skarrow.log", "/var/log/skarrow.log"},
      {"the variable, empty", "", "", "syslog /dev/log"},
      {"the variable says none", "", "NONE", ""},
      {"the option wins", "node.log", "/var/log/skarrow.log", "node.log"},
      {"the option says syslog", "SysLog", "none", "syslog /dev/log"},
      {"the option says none", "none", "x.log", ""},
      {"a backslash is a folder separator", "logs\\skarrow.log", nullptr, "logs/skarrow.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Not set and set to "" are different states to getenv(), and both must lead to the default.
    if (c.environment == nullptr) {
      ::unsetenv("SKARROW_LOG");
    } else {
      ::setenv("SKARROW_LOG", c.environment, 1);
    }
    const auto log = OpenPosixLog(c.target);
    // "none" gives no log at all, so the pointer is tested before Name() is called. No line is
    // written to the paths in the table.
    EXPECT_EQ(log ? log->Name() : std::string(), c.name);
  }
  ::setenv("SKARROW_LOG", "none", 1);
}

}  // namespace
}  // namespace skarrow

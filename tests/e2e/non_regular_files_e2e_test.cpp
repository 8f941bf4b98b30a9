// The door's files replaced by things that are not regular files: a FIFO
// that has a writer (a read from it would wait for good), a link to a device
// that reads zeros without end, and a directory. Each run gives the file's
// own error at once and goes on as for a file that cannot be opened; the
// thing itself is left as it was. The three kinds run side by side.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

struct Kind {
  const char* what;
  int error;  // the error number the door names
  std::filesystem::file_type type;
};
const Kind kKinds[] = {
    {"fifo", 22, std::filesystem::file_type::fifo},
    {"device", 22, std::filesystem::file_type::character},
    {"directory", 21, std::filesystem::file_type::directory},
};

// One run's folder: the bundled kind of test catacombs, with `name` turned
// into a thing of one kind.
class OddFolder {
 public:
  OddFolder(const Kind& kind, const std::string& name)
      : dir_(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + kind.what),
        name_(name),
        type_(kind.type) {
    dir_.Write("PEDETITL.TXT", "THE ODD FILES TITLE\r\n");
    if (name != "PEDEPARM.TXT") dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    // Room 1 is left at once through a door out of the catacombs.
    if (name != "MAP1.TXT") {
      dir_.Write("MAP1.TXT",
                 "@START DIR=E\r\n"
                 "@DOOR CHAR=0 DEST=0\r\n"
                 "########\r\n"
                 "#S    0#\r\n"
                 "########\r\n");
    }
    std::filesystem::create_directory(Side());
    // The node folder and the nodes' numbers in it, which the first node run
    // in a door folder makes.
    std::filesystem::create_directory(dir_.path() + "/.nodes");
    dir_.Write(".nodes/numbers", "");
    const std::string path = Path();
    if (kind.type == std::filesystem::file_type::fifo) {
      EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
      writer_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      EXPECT_GE(writer_, 0);
    } else if (kind.type == std::filesystem::file_type::character) {
      // A device node of the test's own (a copy of /dev/zero) where that is
      // allowed, so a fault could never replace the system's.
      std::string device = Side() + "/zero";
      if (::mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) device = "/dev/zero";
      std::filesystem::create_symlink(device, path);
    } else {
      std::filesystem::create_directory(path);
    }
    entries_ = Entries();
  }
  ~OddFolder() {
    if (writer_ >= 0) ::close(writer_);
  }
  OddFolder(const OddFolder&) = delete;
  OddFolder& operator=(const OddFolder&) = delete;

  const std::string& path() const { return dir_.path(); }
  // The thing is still what it was, and nothing was written beside it.
  void ExpectUntouched() const {
    EXPECT_EQ(std::filesystem::status(Path()).type(), type_);
    EXPECT_EQ(Entries(), entries_);
  }

 private:
  std::string Path() const { return dir_.path() + "/" + name_; }
  std::string Side() const { return dir_.path() + "/side"; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
  std::string name_;
  std::filesystem::file_type type_;
  int writer_ = -1;
  std::vector<std::string> entries_;
};

// One door per kind, all started at once.
struct Runs {
  std::vector<std::unique_ptr<OddFolder>> folders;
  std::vector<std::unique_ptr<PtySession>> sessions;
  Runs(const std::string& name, const std::vector<std::string>& args) {
    for (const Kind& kind : kKinds) {
      folders.push_back(std::make_unique<OddFolder>(kind, name));
      sessions.push_back(std::make_unique<PtySession>(SKARROW_BINARY, args, folders.back()->path()));
    }
  }
};

std::string WithError(const char* format, int error) {
  char text[160];
  std::snprintf(text, sizeof text, format, error);
  return text;
}

TEST(NonRegularFilesE2e, TheParametersFileGivesItsErrorAndTheTitleFollows) {
  Runs runs("PEDEPARM.TXT", {"LOCAL"});
  for (std::size_t i = 0; i < runs.sessions.size(); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    PtySession& s = *runs.sessions[i];
    ASSERT_TRUE(s.WaitForText("THE ODD FILES TITLE")) << s.ScreenText();
    EXPECT_NE(s.Output().find(WithError("Error %d reading parameters file \".\\PEDEPARM.TXT\"!", kKinds[i].error)),
              std::string::npos);
    s.Send("q");
    EXPECT_EQ(s.WaitExit(5000), 0);
    runs.folders[i]->ExpectUntouched();
  }
}

TEST(NonRegularFilesE2e, AMapGivesItsErrorAndEndsTheDoor) {
  Runs runs("MAP1.TXT", {"LOCAL"});
  for (auto& s : runs.sessions) {
    ASSERT_TRUE(s->WaitForText("THE ODD FILES TITLE")) << s->ScreenText();
    s->Send(" ");
  }
  for (std::size_t i = 0; i < runs.sessions.size(); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    PtySession& s = *runs.sessions[i];
    EXPECT_EQ(s.WaitExit(5000), 0);
    EXPECT_NE(
        s.Output().find(WithError("Error %d reading map file \"MAP1.TXT\"! Terminating Skarrowpit...", kKinds[i].error)),
        std::string::npos);
    runs.folders[i]->ExpectUntouched();
  }
}

TEST(NonRegularFilesE2e, ADropFileGivesItsErrorAndEndsTheDoor) {
  Runs runs("DOOR.SYS", {"DOORSYS", "/P."});
  for (std::size_t i = 0; i < runs.sessions.size(); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    PtySession& s = *runs.sessions[i];
    EXPECT_EQ(s.WaitExit(8000), 0);
    EXPECT_NE(s.Output().find("Error reading Standard2 door file \".\\DOOR.SYS\""), std::string::npos) << s.Output();
    EXPECT_NE(s.Output().find("Returning you to the BBS..."), std::string::npos);
    runs.folders[i]->ExpectUntouched();
  }
}

// The game is entered nowhere: the update's box names the error, the table
// keeps trying as for a held file, and the door goes on to the title.
TEST(NonRegularFilesE2e, TheScoreFileIsRefusedAndNothingIsWritten) {
  Runs runs("pedescor.dat", {"LOCAL"});
  for (auto& s : runs.sessions) {
    ASSERT_TRUE(s->WaitForText("THE ODD FILES TITLE")) << s->ScreenText();
    s->Send(" ");
  }
  for (std::size_t i = 0; i < runs.sessions.size(); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    PtySession& s = *runs.sessions[i];
    ASSERT_TRUE(s.WaitForText(WithError("Error: score file cannot be opened (error %d). Press a key.", kKinds[i].error),
                              10000))
        << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find("Your name, for the records:"), std::string::npos);
    s.Send("x");
  }
  for (std::size_t i = 0; i < runs.sessions.size(); ++i) {
    SCOPED_TRACE(kKinds[i].what);
    PtySession& s = *runs.sessions[i];
    ASSERT_TRUE(s.WaitForText("HS Error: scores file has been network-locked too long. Press a key.", 15000))
        << s.ScreenText();
    s.Send("x");
    ASSERT_TRUE(s.WaitForText("Press a key to continue..")) << s.ScreenText();
    s.Send("x");
    ASSERT_TRUE(s.WaitForText("THE ODD FILES TITLE")) << s.ScreenText();
    s.Send("q");
    EXPECT_EQ(s.WaitExit(5000), 0);
    runs.folders[i]->ExpectUntouched();
  }
}

}  // namespace
}  // namespace skarrow

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The real door under a BBS's limit on its files (ulimit -f): prlimit sets
// RLIMIT_FSIZE in the door's own process before it runs the door. A write
// past the limit fails as one on a full disk does, and the visit goes on to
// its exit routine; the signal the kernel sends for it must not end the door.
constexpr const char* kPrlimit = "/usr/bin/prlimit";

std::vector<std::string> Limited(int bytes, std::vector<std::string> args) {
  args.insert(args.begin(), {"--fsize=" + std::to_string(bytes), SKARROW_BINARY});
  return args;
}

class FileLimitE2e : public ::testing::Test {
 protected:
  FileLimitE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "LIMIT TITLE\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    // Room 1 is left at once through a door out of the catacombs: 20 points.
    dir_.Write("MAP1.TXT", "@START DIR=E\r\n@DOOR CHAR=0 DEST=0\r\n########\r\n#S    0#\r\n########\r\n");
  }
  void SetUp() override {
    if (!std::filesystem::exists(kPrlimit)) GTEST_SKIP() << "no " << kPrlimit;
  }

  ScratchDir dir_;
};

TEST_F(FileLimitE2e, ALogPastTheLimitIsReportedOnceAndThePlayGoesOn) {
  struct Case {
    const char* trace;
    std::string log;  // the log file as it was before the visit
  };
  const Case cases[] = {
      {"a first line that the limit cuts short", ""},
      {"a log that has reached the limit", std::string(39, 'x') + "\n"},
  };
  constexpr int kLimit = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    dir_.Write("node.log", c.log);
    PtySession s(kPrlimit, Limited(kLimit, {"LOCAL", "/Enode.log"}), dir_.path());
    ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
    const std::string report = "** The log cannot be written (node.log: File too large). Nothing more is logged. **";
    EXPECT_NE(s.Output().find(report), std::string::npos) << s.Output();
    s.Send("\x1bOQ");  // F2: another event, not tried
    ASSERT_TRUE(s.WaitForText("Time left:241")) << s.ScreenText();
    s.Send("q");
    EXPECT_EQ(s.WaitExit(5000), 0);
    EXPECT_EQ(s.Output().find(report), s.Output().rfind(report));
    EXPECT_EQ(std::filesystem::file_size(dir_.path() + "/node.log"), std::uintmax_t{kLimit});
  }
}

TEST_F(FileLimitE2e, AScoreListPastTheLimitIsReportedAndTheOldOneStays) {
  const std::string list = "120\r\nAnn who died in room 3\r\n";
  dir_.Write("pedescor.dat", list);
  // The old list fits; the new one of 99 entries does not.
  PtySession s(kPrlimit, Limited(1024, {"CMDLINE", "Jo", "0", "0", "30"}), dir_.path());
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Error: score file cannot be rewritten (error 27). Press a key.", 10000))
      << s.ScreenText();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Press a key to continue..")) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("Ann who died in room 3"), std::string::npos) << s.ScreenText();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
  EXPECT_EQ(dir_.Read("pedescor.dat"), list);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << "a work file was left: " << entry.path();
  }
}

}  // namespace
}  // namespace skarrow

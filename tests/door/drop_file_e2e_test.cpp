#include <gtest/gtest.h>

#include <string>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The real door run by a BBS on a pseudo-terminal that is the caller's line
// (standard input/output): what the emulator shows is what the caller sees.
class DropFileE2e : public ::testing::Test {
 protected:
  DropFileE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "TITLE SCREEN OF THE PIT\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\n");
  }

  // A DOOR.SYS for a remote caller on COM1, as a Linux BBS writes it (LF only,
  // lower-case name) in the node's folder.
  void WriteDoorSys(const std::string& graphics) {
    std::string text = "COM1:\n38400\n8\n1\n38400\nY\nY\nY\nY\nAnn Lee\n";
    for (int n = 11; n <= 18; ++n) text += "x\n";
    dir_.Write("door.sys", text + "45\n" + graphics + "\n");
  }

  ScratchDir dir_;
};

TEST_F(DropFileE2e, TheCallerAnswersTheAnsiQuestionAndReachesTheTitle) {
  WriteDoorSys("NG");
  PtySession s(SKARROW_BINARY, {"DOORSYS", "/P."}, dir_.path());
  ASSERT_TRUE(s.WaitForText("return to the BBS (Y/N)?")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("You do not have your account's ANSI graphics option turned on.", 100));
  s.Send("n");
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  EXPECT_EQ(s.Row(0), "TITLE SCREEN OF THE PIT");
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(s.Output().find("Returning you to the BBS..."), std::string::npos);
}

TEST_F(DropFileE2e, YesAtTheAnsiQuestionSendsTheCallerBack) {
  WriteDoorSys("");
  PtySession s(SKARROW_BINARY, {"DOORSYS", "/P."}, dir_.path());
  ASSERT_TRUE(s.WaitForText("(Y/N)?")) << s.ScreenText();
  s.Send("y");
  EXPECT_EQ(s.WaitExit(), 0);
  s.Pump(50);
  EXPECT_NE(s.ScreenText().find("Returning you to the BBS..."), std::string::npos) << s.ScreenText();
  EXPECT_TRUE(s.TerminalRestored());
}

TEST_F(DropFileE2e, AMissingDropFileEndsWithItsMessage) {
  PtySession s(SKARROW_BINARY, {"PCBOARD", "/Pnowhere"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("Error reading PCBoard door file \"nowhere\\PCBOARD.SYS\"")) << s.ScreenText();
  EXPECT_EQ(s.WaitExit(10000), 0);
  s.Pump(50);
  EXPECT_NE(s.ScreenText().find("Returning you to the BBS..."), std::string::npos);
}

}  // namespace
}  // namespace skarrow

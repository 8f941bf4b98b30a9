#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The sysop's console is a Linux terminal, which leaves the cursor where it
// was on a clear. The door's texts that follow a clear were written for a DOS
// screen, which homes it: they must start at the top-left there too.
class ConsoleHomeE2e : public ::testing::Test {
 protected:
  ConsoleHomeE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    // A title that leaves the cursor low on the screen.
    dir_.Write("PEDETITL.TXT", "HOME TITLE\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\npress a key\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  }

  static std::vector<std::string> CmdLine(const std::string& com, const std::string& lineOption = "") {
    std::vector<std::string> args{"CMDLINE"};
    if (!lineOption.empty()) args.push_back(lineOption);
    for (const std::string& value : {std::string("Jo"), com, std::string("38400"), std::string("30")}) {
      args.push_back(value);
    }
    return args;
  }

  ScratchDir dir_;
};

TEST_F(ConsoleHomeE2e, TheChatBannerAndTheCarrierLostLineStartAtTheTopLeft) {
  CallerTerminal caller(CallerTerminal::Kind::Pty);
  PtySession sysop(SKARROW_BINARY, CmdLine("1", caller.LineOption()), dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("\x1bOS");  // F4
  ASSERT_TRUE(sysop.WaitForText("Chat mode engaged.")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "** Press ESCape to end Chat mode.") << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(1), "");
  EXPECT_EQ(sysop.Row(2), "The Sysop is here! Chat mode engaged.");
  // The console got the clear with a home after it, the caller the clear alone.
  EXPECT_NE(sysop.Output().find("\x1b[2J\x1b[H** Press ESCape to end Chat mode.\r\n"), std::string::npos);
  ASSERT_TRUE(caller.WaitForText("Chat mode engaged.")) << caller.ScreenText();
  EXPECT_NE(caller.Output().find("\x1b[2J\r\nThe Sysop is here!"), std::string::npos);
  sysop.Send("\x1b");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "HOME TITLE") << sysop.ScreenText();

  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  sysop.Pump(100);
  EXPECT_EQ(sysop.Row(0), "** Carrier lost on COM1 **") << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(1), "Returning you to the BBS...") << sysop.ScreenText();
  // The caller's bytes are the program's own: a clear without a home.
  EXPECT_EQ(caller.Output().find("\x1b[H"), std::string::npos);
}

TEST_F(ConsoleHomeE2e, TheReturnLineStartsAtTheTopLeft) {
  PtySession sysop(SKARROW_BINARY, CmdLine("0"), dir_.path());
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  sysop.Pump(100);
  EXPECT_EQ(sysop.Row(0), "Returning you to the BBS...") << sysop.ScreenText();
  EXPECT_EQ(sysop.ScreenText().find("HOME TITLE"), std::string::npos) << sysop.ScreenText();
}

TEST_F(ConsoleHomeE2e, TheNameQuestionStartsAtTheTopLeft) {
  dir_.Write("GENDOR0.TXT", "Skarrow BBS\r\nSysop\r\nCOM0\r\n30\r\n");
  PtySession sysop(SKARROW_BINARY, {"GENERIC"}, dir_.path());
  ASSERT_TRUE(sysop.WaitForText("Please enter your name:")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "Please enter your name:") << sysop.ScreenText();
  // ESC on the empty name clears and asks again, at the top-left again.
  sysop.Send("\x1b");
  sysop.Pump(300);
  EXPECT_EQ(sysop.Row(0), "Please enter your name:") << sysop.ScreenText();
  EXPECT_EQ(sysop.ScreenText().find("Skarrowpit v1.1"), std::string::npos) << sysop.ScreenText();
  sysop.Send("Ann\r");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "HOME TITLE") << sysop.ScreenText();
  sysop.Send("q");
  EXPECT_EQ(sysop.WaitExit(5000), 0);
}

}  // namespace
}  // namespace skarrow

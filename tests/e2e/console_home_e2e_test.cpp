#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The sysop's console and the caller's terminal are xterm-like here (Linux
// terminals, libvterm), which leave the cursor where it was on a clear. The
// door's texts that follow a clear were written for a DOS screen, which homes
// it: they must start at the top-left there too.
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
  // Both got the clear with a home after it.
  EXPECT_NE(sysop.Output().find("\x1b[2J\x1b[H** Press ESCape to end Chat mode.\r\n"), std::string::npos);
  ASSERT_TRUE(caller.WaitForText("Chat mode engaged.")) << caller.ScreenText();
  EXPECT_NE(caller.Output().find("\x1b[2J\x1b[H\r\nThe Sysop is here!"), std::string::npos);
  EXPECT_EQ(caller.Row(1), "The Sysop is here! Chat mode engaged.") << caller.ScreenText();
  sysop.Send("\x1b");
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(0), "HOME TITLE") << sysop.ScreenText();

  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
  sysop.Pump(100);
  EXPECT_EQ(sysop.Row(0), "** Carrier lost on COM1 **") << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(1), "Returning you to the BBS...") << sysop.ScreenText();
}

TEST_F(ConsoleHomeE2e, TheCallersReturnLineStartsAtTheTopLeftAfterF6AndQ) {
  struct Case {
    const char* trace;
    bool sysopsF6;
  } cases[] = {{"F6 at the console", true}, {"Q from the caller", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    CallerTerminal caller(CallerTerminal::Kind::Pty);
    PtySession sysop(SKARROW_BINARY, CmdLine("1", caller.LineOption()), dir_.path());
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText();
    ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
    if (c.sysopsF6) {
      sysop.Send("\x1b[17~");
    } else {
      caller.Send("q");
    }
    // F6 ends the visit as the time limit does: its box stays 5 seconds.
    EXPECT_EQ(sysop.WaitExit(10000), 0);
    caller.Pump(200);
    EXPECT_EQ(caller.Row(0), "Returning you to the BBS...") << caller.ScreenText();
    EXPECT_EQ(caller.ScreenText().find("HOME TITLE"), std::string::npos) << caller.ScreenText();
    EXPECT_NE(caller.Output().find("\x1b[2J\x1b[HReturning you to the BBS...\r\n"), std::string::npos);
  }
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

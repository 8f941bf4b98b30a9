#include <sys/socket.h>
#include <unistd.h>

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

TEST_F(DropFileE2e, OpusDiagnosticsStayOffTheCallersScreen) {
  // LASTUS00.DAT for "Ann Lee" on COM1 at 38400 baud with 45 minutes.
  std::string block(1083, '\0');
  block.replace(0, 7, "Ann Lee");
  block[1024] = static_cast<char>(38400 & 0xFF);
  block[1025] = static_cast<char>(38400 >> 8);
  block[1030] = 45;
  dir_.Write("LASTUS00.DAT", block);
  PtySession s(SKARROW_BINARY, {"OPUS", "/D", "/P."}, dir_.path());
  // The sysop's key wait has nobody to answer it on this line: the caller's
  // keys are the game's, and its reports and prompt never reach the caller.
  s.Pump(1000);
  s.Send("x");
  s.Pump(500);
  EXPECT_EQ(s.Output().find("Press a key to continue"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.Output().find("User's name is"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.Output().find("press a key"), std::string::npos) << "the caller's key ended the sysop's wait";
  s.HangUp();
  EXPECT_EQ(s.WaitExit(5000), 0);
}

TEST_F(DropFileE2e, AMissingDropFileEndsWithItsMessage) {
  PtySession s(SKARROW_BINARY, {"PCBOARD", "/Pnowhere"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("Error reading PCBoard door file \"nowhere\\PCBOARD.SYS\"")) << s.ScreenText();
  EXPECT_EQ(s.WaitExit(10000), 0);
  s.Pump(50);
  EXPECT_NE(s.ScreenText().find("Returning you to the BBS..."), std::string::npos);
}

// DOOR32.SYS as a BBS writes it for a telnet caller whose socket it leaves
// open for the door (`handle`).
std::string Door32Sys(const std::string& handle) {
  return "2\n" + handle + "\n38400\nThe Pit\n12\nAnn Lee\nAnnie\n20\n45\n1\n1\n";
}

TEST_F(DropFileE2e, Door32PlaysOnTheSocketItsFileNames) {
  CallerTerminal caller(CallerTerminal::Kind::Telnet);
  dir_.Write("DOOR32.SYS", Door32Sys(std::to_string(caller.DoorEnd())));
  dir_.Write("MAP1.TXT", "@START DIR=E\r\n##########\r\n#S       #\r\n##########\r\n");
  PtySession sysop(SKARROW_BINARY, {"DOOR32"}, dir_.path());
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText() << "\n--- sysop\n" << sysop.ScreenText();
  EXPECT_EQ(caller.Output().substr(0, 6), "\xff\xfb\x01\xff\xfb\x03") << "telnet on the socket";
  ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
  caller.Send(" ");
  ASSERT_TRUE(caller.WaitForText("Room:1")) << caller.ScreenText();
  // F1: the sysop bar's page with the line and the mode.
  sysop.Send("\x1bOP");
  ASSERT_TRUE(sysop.WaitForText("COM1 @38400 baud     Door32 mode")) << sysop.ScreenText();
  EXPECT_EQ(sysop.Row(24).substr(0, 6), " Annie") << sysop.ScreenText();
  caller.HangUp();
  EXPECT_EQ(sysop.WaitExit(5000), 0);
}

TEST_F(DropFileE2e, ADoor32HandleThatIsNoTelnetSocketEndsWithItsMessage) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited by the door
  struct Case {
    std::string handle;
    std::string says;
  };
  const Case cases[] = {
      {"57", "handle 57 is not an open descriptor"},
      {"1", "handle 1 is not a socket"},  // the sysop's own terminal
      {std::to_string(pair[0]), "handle " + std::to_string(pair[0]) +
                                    " is a socket, but not TCP/IP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    dir_.Write("DOOR32.SYS", Door32Sys(c.handle));
    PtySession sysop(SKARROW_BINARY, {"DOOR32"}, dir_.path());
    ASSERT_TRUE(sysop.WaitForText("Door32 door file \".\\DOOR32.SYS\": " + c.says)) << sysop.ScreenText();
    EXPECT_EQ(sysop.WaitExit(10000), 0);
    sysop.Pump(50);
    EXPECT_NE(sysop.ScreenText().find("Returning you to the BBS..."), std::string::npos);
    EXPECT_TRUE(sysop.TerminalRestored());
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
}  // namespace skarrow

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_harness.h"
#include "support/without_system_log.h"

namespace skarrow {
namespace {

// skarrow-door as a BBS runs it, on a pseudo-terminal, with the real door
// behind it. The scratch folder holds a door folder "door" and a node folder
// "node3" with the BBS's drop file; the wrapper is started from the scratch
// folder itself, so relative paths are the BBS's, not the door's.
class DoorWrapper : public ::testing::Test {
 protected:
  DoorWrapper() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("door/PEDETITL.TXT", "TITLE OF THE DOOR FOLDER\r\npress a key\r\n");
    dir_.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("door/MAP1.TXT", "##########\r\n#S    1  #\r\n##########\r\n");
    // A local caller (COM0) with ANSI, as a BBS writes it for its console.
    dir_.Write("node3/DORINFO3.DEF", "BBS\nSYSOP\nX\nCOM0\n0 BAUD,N,8,1\n0\nANN\nLEE\nCITY\n1\n100\n45\n");
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  static std::string Text(const PtySession& session) {
    std::string text;
    for (char c : session.Output()) {
      if (c != '\r') text.push_back(c);
    }
    return text;
  }

  ScratchDir dir_;
};

TEST_F(DoorWrapper, StartsNothingWhenSomethingIsMissingAndSaysWhat) {
  dir_.Write("empty/README", "no catacombs here\n");
  const std::string door = Path("door");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a node folder that is not there", {"-d", door, "-p", "node9", "STANDARD"},
       "skarrow-door: the node folder node9 does not exist (the BBS writes the drop file there)"},
      {"a door folder that is not there", {"-d", Path("gone"), "LOCAL"},
       "the door folder " + Path("gone") + " does not exist (make one with: skarrow-door --setup " + Path("gone") + ")"},
      {"a folder without catacombs", {"-d", Path("empty"), "LOCAL"}, "holds no MAP1.TXT"},
      {"a descriptor that is not open", {"-d", door, "-s", "57", "DOORSYS"},
       "descriptor 57 of the caller's line is not open"},
      {"the handle -1 of some BBSes", {"-d", door, "-s", "-1", "DOORSYS"},
       "the descriptor \"-1\" of the caller's line is not a number"},
      {"a serial device that is not there", {"-d", door, "-t", "/dev/ttyNOWHERE", "DOORSYS"},
       "the serial device /dev/ttyNOWHERE does not exist or is not a device"},
      {"two lines", {"-d", door, "-s", "0", "-t", "/dev/null", "DOORSYS"}, "-s and -t name the caller's line twice"},
      {"a placeholder the BBS left as it was", {"-d", door, "-n", "%#", "DOORSYS"},
       "the node number \"%#\" is not a number (or auto)"},
      {"no door mode", {"-d", door, "-n", "3"}, "no door mode given"},
      {"an unknown option", {"-x", "LOCAL"}, "unknown option -x"},
      {"an option without its value", {"-d", door, "-p"}, "-p needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtySession s(SKARROW_WRAPPER, c.args, dir_.path());
    EXPECT_EQ(s.WaitExit(5000), 1);
    const std::string text = Text(s);
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(text.find("Skarrowpit v1.1"), std::string::npos) << "the door must not start:\n" << text;
  }
}

TEST_F(DoorWrapper, RunsTheDoorInItsFolderWithTheDropFileOfTheNodeFolder) {
  // The node folder itself, or the drop file's path as some BBSes give it.
  for (const char* nodeFolder : {"node3", "node3/DORINFO3.DEF"}) {
    SCOPED_TRACE(nodeFolder);
    PtySession s(SKARROW_WRAPPER, {"-d", Path("door"), "-p", nodeFolder, "-n", "3", "STANDARD"}, dir_.path());
    ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
    EXPECT_EQ(s.Row(0), "TITLE OF THE DOOR FOLDER");
    EXPECT_NE(Text(s).find("Using Standard mode on node 3."), std::string::npos) << Text(s);
    // The caller of the drop file is on the sysop's status bar.
    EXPECT_NE(s.Row(24).find("ANN LEE"), std::string::npos) << s.ScreenText();
    EXPECT_NE(s.Row(24).find("Time left:45"), std::string::npos) << s.ScreenText();
    s.Send("q");
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_TRUE(s.TerminalRestored());
  }
}

TEST_F(DoorWrapper, WithNodeAutoTheDoorIsGivenNoNodeAndNumbersItself) {
  dir_.Write("nodeA/DORINFO1.DEF", "BBS\nSYSOP\nX\nCOM0\n0 BAUD,N,8,1\n0\nANN\nLEE\nCITY\n1\n100\n45\n");
  PtySession s(SKARROW_WRAPPER, {"-d", Path("door"), "-p", "nodeA", "-n", "auto", "STANDARD"}, dir_.path(),
               PtySession::Console::Utf8, {"SKARROW_LOG=" + Path("door.log")});
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  // No /N: the drop file of no node, and no node on the mode line.
  EXPECT_NE(Text(s).find("Using Standard mode\n"), std::string::npos) << Text(s);
  EXPECT_NE(s.Row(24).find("ANN LEE"), std::string::npos) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
  const std::string log = dir_.Read("door.log");
  EXPECT_NE(log.find("node=1 start mode=STANDARD "), std::string::npos) << log;
}

TEST_F(DoorWrapper, HandsTheCallersLineToTheDoor) {
  for (const CallerTerminal::Kind kind : {CallerTerminal::Kind::Pty, CallerTerminal::Kind::Telnet}) {
    const bool telnet = kind == CallerTerminal::Kind::Telnet;
    SCOPED_TRACE(telnet ? "a socket the BBS left open" : "a serial device");
    CallerTerminal caller(kind);
    // "/H<fd>" becomes -s <fd>, "/T<device>" becomes -t <device>.
    const std::string line = caller.LineOption();
    PtySession sysop(SKARROW_WRAPPER,
                     {"-d", Path("door"), telnet ? "-s" : "-t", line.substr(2), "CMDLINE", "Jo", "1", "38400", "30"},
                     dir_.path());
    if (telnet) caller.CloseDoorEnd();
    ASSERT_TRUE(caller.WaitForText("press a key")) << caller.ScreenText() << "\n--- sysop\n" << sysop.ScreenText();
    EXPECT_EQ(caller.Row(0), "TITLE OF THE DOOR FOLDER");
    ASSERT_TRUE(sysop.WaitForText("press a key")) << sysop.ScreenText();
    EXPECT_NE(sysop.Row(24).find("Jo"), std::string::npos) << sysop.ScreenText();
    caller.Send("q");
    EXPECT_EQ(sysop.WaitExit(), 0);
  }
}

TEST_F(DoorWrapper, SetupMakesADoorFolderFromTheCatacombsAndKeepsWhatIsThere) {
  const std::string folder = Path("new/skarrowpit");
  {
    PtySession s(SKARROW_WRAPPER, {"--setup", folder}, dir_.path());
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_NE(Text(s).find(" files copied into " + folder + ", 0 kept as they were"), std::string::npos) << Text(s);
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARROW_SOURCE_DIR) + "/data")) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + entry.path().filename().string())) << entry.path();
  }

  // A sysop's own room 1 and the high scores survive a second setup.
  dir_.Write("new/skarrowpit/MAP1.TXT", "##########\n#S    1  #\n##########\n");
  dir_.Write("new/skarrowpit/pedescor.dat", "120\r\nAnn who died in room 3\r\n");
  {
    PtySession s(SKARROW_WRAPPER, {"--setup", folder}, dir_.path());
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_NE(Text(s).find("0 files copied into " + folder), std::string::npos) << Text(s);
  }
  EXPECT_EQ(dir_.Read("new/skarrowpit/MAP1.TXT"), "##########\n#S    1  #\n##########\n");
  EXPECT_EQ(dir_.Read("new/skarrowpit/pedescor.dat"), "120\r\nAnn who died in room 3\r\n");

  // The door plays from the folder, found through SKARROW_DIR.
  ::setenv("SKARROW_DIR", folder.c_str(), 1);
  PtySession s(SKARROW_WRAPPER, {"LOCAL"}, dir_.path());
  ::unsetenv("SKARROW_DIR");
  ASSERT_TRUE(s.WaitForText("Enter the catacombs")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// Without a system log the door's default log drops its lines: the sysop who
// sets up a door folder hears of it, and how to keep them.
TEST_F(DoorWrapper, SetupSaysWhenTheMachineHasNoSystemLog) {
  const std::optional<Command> setup = WithoutSystemLog(SKARROW_WRAPPER, {"--setup", Path("logless")});
  if (!setup) GTEST_SKIP() << "this machine has a system log, and hiding it needs root";
  PtySession s(setup->binary, setup->args, dir_.path());
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(Text(s).find("skarrow-door: this machine has no system log (/dev/log): the door's log lines are dropped\n"
                         "skarrow-door: to keep them, name a file: skarrow /E<file>, or SKARROW_LOG=<file> "
                         "(SKARROW.DOC 4.7)\n"),
            std::string::npos)
      << Text(s);
}

}  // namespace
}  // namespace skarrow

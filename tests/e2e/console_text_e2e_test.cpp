#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "support/child_process.h"
#include "support/pty_harness.h"

namespace skarrow {
namespace {

// A sysop whose terminal is not UTF-8 takes bytes 128-159 as C1 controls:
// 0x9B is CSI there, so a CP437 cent sign followed by "2J" would clear the
// screen. The door shows such bytes as ASCII letters on that console.
TEST(ConsoleTextE2e, AnEightBitConsoleShowsCp437LettersAsAscii) {
  ScratchDir dir("ConsoleTextE2e");
  dir.Write("PEDETITL.TXT", "TITLE OF THE PIT \x80\x9a\r\npress a key\r\n");
  dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  PtySession s(SKARROW_BINARY, {"CMDLINE", "M\x81ller\x9b" "2J", "0", "0", "30"}, dir.path(),
               PtySession::Console::EightBit);
  ASSERT_TRUE(s.WaitForText("press a key")) << s.ScreenText();
  s.Pump(200);
  EXPECT_EQ(s.Row(0), "TITLE OF THE PIT CU") << s.ScreenText();
  EXPECT_EQ(s.Row(24).rfind(" Mullerc2J ", 0), 0u) << s.ScreenText();
  for (char c : s.Output()) {
    const auto byte = static_cast<uint8_t>(c);
    ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "a C1 byte reached the console: " << int{byte};
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

// A BBS that captures or relays the local screen gives the door a file or a
// pipe as standard output; a capture shown later on an 8-bit terminal would
// act on bytes 128-159 as well. The pipe gets the letters such a console gets.
TEST(ConsoleTextE2e, ALocalScreenThatIsAPipeGetsNoC1Byte) {
  ScratchDir dir("ConsoleTextPipeE2e");
  dir.Write("PEDETITL.TXT", "TITLE OF THE PIT \x80\x9a\xdb\r\npress a key\r\n");
  dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ChildProcess door(SKARROW_BINARY, {"CMDLINE", "M\x81ller\x9b" "2J", "0", "0", "30"}, {dir.path(), pipe[1], "", {}});
  ::close(pipe[1]);
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  while (output.find("press a key") == std::string::npos &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    pollfd p{pipe[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  door.Stop();
  ::close(pipe[0]);
  ASSERT_NE(output.find("press a key"), std::string::npos) << output;
  EXPECT_NE(output.find("Name:Mullerc2J  COM:0"), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b[25;1f Mullerc2J "), std::string::npos) << output;
  // The CP437 graphics from 160 up stay the bytes they are.
  EXPECT_NE(output.find("TITLE OF THE PIT CU\xdb"), std::string::npos) << output;
  for (char c : output) {
    const auto byte = static_cast<uint8_t>(c);
    ASSERT_FALSE(byte >= 0x80 && byte <= 0x9F) << "a C1 byte reached the pipe: " << int{byte};
  }
}

}  // namespace
}  // namespace skarrow

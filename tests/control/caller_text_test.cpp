#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/startup.h"
#include "core/door.h"
#include "scores/scores.h"
#include "support/fake_platform.h"
#include "terminal/sysop_bar.h"
#include "text/format.h"
#include "text/local_text.h"
#include "visit/popup.h"

namespace skarrow {
namespace {

// How a terminal reads the bytes it is sent.
enum class Reads {
  Cp437,     // a BBS terminal: bytes 128-255 are CP437 letters
  Utf8,      // a UTF-8 terminal: C1 controls come encoded (C2 80-C2 9F)
  EightBit,  // an 8-bit terminal that is not UTF-8: bytes 128-159 are C1
};

// The first control in `stream` that a terminal would act on beyond the
// program's own: its cursor, clear and attribute sequences ("\x1b[" digits
// and ';' ended by f, H, J or m), BS, CR and LF. Empty when there is none.
std::string ForeignControl(const std::string& stream, Reads reads) {
  auto at = [&](std::size_t i, const char* what) {
    return std::string(what) + " at " + std::to_string(i) + ": ..." +
           stream.substr(i < 20 ? 0 : i - 20, 40) + "...";
  };
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto b = static_cast<uint8_t>(stream[i]);
    if (b == 0x1b) {
      std::size_t j = i + 1;
      if (j >= stream.size() || stream[j] != '[') return at(i, "ESC not starting CSI");
      ++j;
      while (j < stream.size() && ((stream[j] >= '0' && stream[j] <= '9') || stream[j] == ';')) ++j;
      if (j >= stream.size() || (stream[j] != 'f' && stream[j] != 'H' && stream[j] != 'J' && stream[j] != 'm')) {
        return at(i, "a CSI sequence of no one's making");
      }
      i = j;
    } else if (b < 32 && b != '\b' && b != '\r' && b != '\n') {
      return at(i, "C0");
    } else if (b == 127) {
      return at(i, "DEL");
    } else if (reads == Reads::EightBit && b >= 0x80 && b <= 0x9F) {
      return at(i, "8-bit C1");
    } else if (reads == Reads::Utf8 && b == 0xC2 && i + 1 < stream.size() &&
               static_cast<uint8_t>(stream[i + 1]) >= 0x80 && static_cast<uint8_t>(stream[i + 1]) <= 0x9F) {
      return at(i, "UTF-8 C1");
    }
  }
  return {};
}

// Where the caller's name comes from.
enum class Source { DropFile, CommandLine, Typed, OldScoreFile };

struct Case {
  const char* trace;
  Source source;
  std::string raw;    // the name as the source holds it
  std::string shown;  // the name as every screen shows it
};

// A remote caller on COM1 in each mode: the name goes through start-up, the
// status bar, a box with @N and the high-score table.
struct NameRun {
  FakePlatform fake;
  Door door{fake};

  std::vector<std::string> Prepare(const Case& c) {
    fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    switch (c.source) {
      case Source::DropFile: {
        std::string doorSys = "COM1:\r\n2400\r\n";
        for (int n = 3; n <= 9; ++n) doorSys += "x\r\n";
        doorSys += c.raw + "\r\n";
        for (int n = 11; n <= 18; ++n) doorSys += "x\r\n";
        fake.AddFile("DOOR.SYS", doorSys + "30\r\nGR\r\n");
        return {"DOORSYS"};
      }
      case Source::CommandLine:
        return {"CMDLINE", c.raw, "1", "2400", "30"};
      case Source::Typed:
        fake.AddFile("GENDOR0.TXT", "x\r\nx\r\nCOM1\r\n30\r\n");
        fake.FeedRemote(c.raw + "\r");
        return {"GENERIC"};
      case Source::OldScoreFile:
        fake.AddFile("pedescor.dat", "500\r\n" + c.raw + " who died in room 3\r\n");
        return {"CMDLINE", "Bob", "1", "2400", "30"};
    }
    return {};
  }

  void Play(const Case& c) {
    const std::vector<std::string> args = Prepare(c);
    ASSERT_FALSE(RunToExit([&] { Startup(door, args); }).has_value()) << fake.local;
    DrawSysopBar(door);
    PopupBox(door, 10, 5, 1, "@N wins");
    door.game.score = 100;
    door.game.room = 3;
    const int position = UpdateScores(door);
    ASSERT_EQ(position, c.source == Source::OldScoreFile ? 2 : 1);
    ShowHighScores(door, position);
  }
};

TEST(CallerText, NamesReachNoTerminalAsControls) {
  const std::string c0 = "Ann\x1b]0;owned\aLee";
  const std::string del = "Ann\x7fLee";
  const std::string c1 = "Ann\x9b" "2JLee";
  const std::string utf8C1 = "Ann\xc2\x9b" "2JLee";
  const std::string cp437 = "M\x81ller \x8e\x99";
  const Case cases[] = {
      {"drop file, C0", Source::DropFile, c0, "Ann ]0;owned Lee"},
      {"drop file, DEL", Source::DropFile, del, "Ann Lee"},
      {"drop file, 8-bit C1", Source::DropFile, c1, c1},
      {"drop file, UTF-8 C1", Source::DropFile, utf8C1, "Ann \x9b" "2JLee"},
      {"drop file, CP437 letters", Source::DropFile, cp437, cp437},
      {"command line, C0", Source::CommandLine, c0, "Ann ]0;owned Lee"},
      {"command line, DEL", Source::CommandLine, del, "Ann Lee"},
      {"command line, 8-bit C1", Source::CommandLine, c1, c1},
      {"command line, UTF-8 C1", Source::CommandLine, utf8C1, "Ann \x9b" "2JLee"},
      {"command line, CP437 letters", Source::CommandLine, cp437, cp437},
      // The typed name takes printable ASCII only: ESC abandons the entry (the
      // question comes again), DEL erases as Backspace does, every other
      // control and 128-254 are ignored.
      {"typed, C0", Source::Typed, c0, "]0;ownedLee"},
      {"typed, DEL", Source::Typed, del, "AnLee"},
      {"typed, 8-bit C1", Source::Typed, c1, "Ann2JLee"},
      {"typed, UTF-8 C1", Source::Typed, utf8C1, "Ann2JLee"},
      {"typed, CP437 letters", Source::Typed, cp437, "Mller "},
      {"old score file, C0", Source::OldScoreFile, c0, "Ann ]0;owned Lee"},
      {"old score file, DEL", Source::OldScoreFile, del, "Ann Lee"},
      {"old score file, 8-bit C1", Source::OldScoreFile, c1, c1},
      {"old score file, UTF-8 C1", Source::OldScoreFile, utf8C1, "Ann \x9b" "2JLee"},
      {"old score file, CP437 letters", Source::OldScoreFile, cp437, cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    NameRun run;
    run.Play(c);
    if (::testing::Test::HasFatalFailure()) continue;
    const std::string& local = run.fake.local;
    const std::string& remote = run.fake.remote;

    // The best entry of the table, exact, on both screens.
    const std::string text = c.shown + " who died in room 3";
    const std::string line =
        Format("\x1b[7;6f  |  \x1b[1m 1] %5u by %-46s\x1b[0m |  ", c.source == Source::OldScoreFile ? 500u : 100u,
               text.c_str());
    EXPECT_NE(local.find(line), std::string::npos) << local;
    EXPECT_NE(remote.find(line), std::string::npos) << remote;
    if (c.source == Source::CommandLine) {
      EXPECT_NE(local.find("Name:" + c.shown + "  COM:1  Baud:2400  Time:30\n"), std::string::npos) << local;
    }
    if (c.source != Source::OldScoreFile) {
      EXPECT_NE(run.fake.File("pedescor.dat")->find("100\r\n" + text + "\r\n"), std::string::npos);
    }

    // What each terminal receives: the caller's, read as CP437 or as UTF-8,
    // and the sysop's console, UTF-8 or 8-bit, after the console's own
    // translation.
    EXPECT_EQ(ForeignControl(remote, Reads::Cp437), "");
    EXPECT_EQ(ForeignControl(remote, Reads::Utf8), "");
    LocalTextMode utf8Console;
    utf8Console.utf8 = true;
    EXPECT_EQ(ForeignControl(LocalText(local, utf8Console), Reads::Utf8), "");
    LocalTextMode eightBitConsole;
    eightBitConsole.c1Controls = true;
    EXPECT_EQ(ForeignControl(LocalText(local, eightBitConsole), Reads::EightBit), "");
  }
}

TEST(CallerText, AnUnknownDoorModeIsShownInert) {
  FakePlatform fake;
  Door door{fake};
  ASSERT_TRUE(RunToExit([&] { Startup(door, {"X\x1b]0;owned\a"}); }).has_value());
  EXPECT_NE(fake.local.find("Invalid door mode \"X ]0;owned \".\n"), std::string::npos) << fake.local;
}

// The drop path comes from the command line too: the messages that name the
// drop file show it inert.
TEST(CallerText, ADropPathIsShownInert) {
  struct PathCase {
    std::vector<std::string> args;
    std::string line;
  };
  const PathCase cases[] = {
      {{"DOORSYS", "/P\x1b]0;x\a"}, "\aError reading Standard2 door file \" ]0;x \\DOOR.SYS\"\n"},
      {{"OPUS", "/D", "/N1", "/P\x1b[2J"}, "Reading drop file \" [2J\\LASTUS01.DAT\" for node #1\n"},
      {{"OPUS", "/N1", "/P\x1b[2J"}, "\aError reading Opus door file \" [2J\\LASTUS01.DAT\"\n"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.line);
    FakePlatform fake;
    Door door{fake};
    ASSERT_TRUE(RunToExit([&] { Startup(door, c.args); }).has_value());
    EXPECT_NE(fake.local.find(c.line), std::string::npos) << fake.local;
  }
}

}  // namespace
}  // namespace skarrow

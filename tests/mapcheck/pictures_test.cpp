#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_harness.h"
#include "support/tool_run.h"

namespace skarrow {
namespace {

const std::string kData = std::string(SKARROW_SOURCE_DIR) + "/data";
constexpr const char* kFont = "/usr/share/consolefonts/default8x16.psf.gz";

// Runs the map checker as a cron line or a build step runs it.
ToolRun MapCheck(const std::vector<std::string>& args, const std::string& scratch) {
  return RunTool(SKARROW_MAPCHECK, args, scratch);
}

// A room of rows 1-23 inside a solid frame; Put(column, row, text).
class Layout {
 public:
  Layout() : rows_(23, "#" + std::string(77, ' ') + "#") { rows_.front() = rows_.back() = std::string(79, '#'); }
  Layout& Put(int column, int row, const std::string& text) {
    rows_[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column), text.size(), text);
    return *this;
  }
  std::string Text() const {
    std::string text;
    for (const std::string& row : rows_) text += row + "\r\n";
    return text;
  }

 private:
  std::vector<std::string> rows_;
};

// A room with something of every kind the pictures show: the start, a door
// out shut with a '+' until 10 points are earned, a wall drawn with a CP437
// block (0xB2), a treasure.
const char* kRoomHeader = "@START DIR=E\r\n@DOOR CHAR=1 DEST=0 SCORE=10 SIGN1=+\r\n@WALL CHAR=a SIGN1=\xb2\r\n";
Layout SampleRoom() { return Layout().Put(10, 12, "S").Put(78, 12, "1").Put(40, 12, "a").Put(30, 5, "$"); }

class Pictures : public ::testing::Test {
 protected:
  Pictures() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    dir_.Write("MAP1.TXT", kRoomHeader + SampleRoom().Text());
  }
  ScratchDir dir_;
};

// The ANSI forms of --show hold nothing but glyphs, SGR pens ("ESC [" digits
// and semicolons, "m") and line ends.
bool OnlyPensAndText(const std::string& bytes, std::string& bad) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      std::size_t end = i + 1;
      bool pen = end < bytes.size() && bytes[end] == '[';
      for (++end; pen && end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';');
           ++end) {
      }
      if (!pen || end >= bytes.size() || bytes[end] != 'm') {
        bad = bytes.substr(i, 16);
        return false;
      }
      i = end;
    } else if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) {
      bad = "byte " + std::to_string(c);
      return false;
    }
  }
  return true;
}

TEST_F(Pictures, ShowWritesEachFormInItsCharacters) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* block;  // the wall's sign as written
    const char* lineEnd;
    bool pens;
  };
  const Case cases[] = {
      {"a file gets the BBS form", {}, "\xb2", "\r\n", true},
      {"forced CP437", {"--cp437"}, "\xb2", "\r\n", true},
      {"forced UTF-8", {"--utf8"}, "\xe2\x96\x93", "\n", true},
      {"plain text", {"--plain"}, "\xb2", "\n", false},
      {"plain UTF-8", {"--plain", "--utf8"}, "\xe2\x96\x93", "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"--show", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir_.path());
    const ToolRun run = MapCheck(args, dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string end = c.lineEnd;
    // Row 12 of the room: the frame, the head at column 10 (the start), the
    // wall's block at column 40, the door at column 78.
    const std::string row12 = "#         @" + std::string(29, ' ') + c.block + std::string(37, ' ') + "+";
    EXPECT_NE(run.out.find(end + row12 + end), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(end + "MAP1.TXT: 0 errors, 0 warnings" + end), std::string::npos) << run.out;
    std::string bad;
    if (c.pens) {
      EXPECT_TRUE(OnlyPensAndText(run.out, bad)) << bad;
      // The status line in reverse video, as the game shows it.
      EXPECT_EQ(run.out.rfind("\x1b[0m\x1b[0;7m Score:0      Length:2    Room:1    'pedes:2", 0), 0u) << run.out;
    } else {
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
      EXPECT_EQ(run.out.rfind(" Score:0      Length:2    Room:1    'pedes:2\n", 0), 0u) << run.out;
    }
  }
}

TEST_F(Pictures, ShowListsTheRoomsFindingsUnderIt) {
  // An unknown option, and a sign that is a control byte: whatever the map
  // holds, the picture and its findings hold only glyphs and pens.
  dir_.Write("MAP1.TXT", std::string("@START DIR=E COLOUR=\x1b]0;owned\x07\r\n@DOOR CHAR=1 DEST=0 SIGN1=+\r\n"
                                     "@WALL CHAR=a SIGN1=\x1b\r\n") +
                             SampleRoom().Text());
  const ToolRun run = MapCheck({"--show", "1", dir_.path()}, dir_.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("MAP1.TXT:1: error: unrecognized START option \"COLOUR=?]0;owned?\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("MAP1.TXT: 1 error, 0 warnings"), std::string::npos) << run.out;
  std::string bad;
  EXPECT_TRUE(OnlyPensAndText(run.out, bad)) << bad;
}

TEST_F(Pictures, ShowRefusesWhatItCannotDraw) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--show", "2"}, "the game does not build room 2"},
      {{"--show", "0"}, "Usage: skarrow-mapcheck"},
      {{"--show", "256"}, "Usage: skarrow-mapcheck"},
      {{"--show"}, "Usage: skarrow-mapcheck"},
      {{"--png", "x.png"}, "Usage: skarrow-mapcheck"},
      {{"--plain"}, "Usage: skarrow-mapcheck"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(dir_.path());
    SCOPED_TRACE(args.front() + " " + (args.size() > 2 ? args[1] : ""));
    const ToolRun run = MapCheck(args, dir_.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// An RGB picture decoded by libpng.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

bool DecodePng(const std::string& path, Decoded& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The 16 rows of the PC font's glyph for a CP437 byte (the font holds the
// 256 glyphs in CP437's order).
std::array<uint8_t, 16> FontGlyph(uint8_t byte) {
  std::array<uint8_t, 16> glyph{};
  gzFile in = gzopen(kFont, "rb");
  if (in == nullptr) return glyph;
  std::vector<uint8_t> bytes(4 + 256 * 16);
  gzread(in, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(in);
  std::memcpy(glyph.data(), bytes.data() + 4 + byte * 16, 16);
  return glyph;
}

TEST_F(Pictures, PngShowsTheCellsAsThePcTextScreenDoes) {
  if (::access(kFont, R_OK) != 0) GTEST_SKIP() << "no PC console font: apt install console-data";
  const std::string png = dir_.path() + "/room.png";
  const ToolRun run = MapCheck({"--png", png, "1", dir_.path()}, dir_.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Decoded picture;
  ASSERT_TRUE(DecodePng(png, picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 400);

  constexpr uint32_t kGrey = 0xAAAAAA;
  constexpr uint32_t kBlack = 0x000000;
  struct Cell {
    const char* what;
    int column;
    int row;
    uint8_t glyph;  // CP437
    uint32_t ink;
    uint32_t paper;
  };
  const Cell cells[] = {
      {"a wall", 0, 1, '#', kGrey, kBlack},
      {"the head on the start cell", 10, 12, '@', kGrey, kBlack},
      {"the wall's CP437 block", 40, 12, 0xB2, kGrey, kBlack},
      {"the shut door", 78, 12, '+', kGrey, kBlack},
      {"a treasure", 30, 5, '$', kGrey, kBlack},
      {"the status line, in reverse video", 1, 0, 'S', kBlack, kGrey},
      {"the status line's bar past its text", 70, 0, ' ', kBlack, kGrey},
      {"column 79, never drawn", 79, 0, ' ', kGrey, kBlack},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.what);
    const std::array<uint8_t, 16> glyph = FontGlyph(cell.glyph);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t expected = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0 ? cell.ink : cell.paper;
        if (picture.At(cell.column * 8 + x, cell.row * 16 + y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Pictures, PngNamesAFontItCannotUse) {
  dir_.Write("notafont.psf", "this is no font");
  const ToolRun run = MapCheck({"--png", dir_.path() + "/room.png", "1", "--font", dir_.path() + "/notafont.psf",
                            dir_.path()},
                           dir_.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("not a PSF console font"), std::string::npos) << run.err;
}

// The bundled maps' doors as their @DOOR lines name them: "room -> room"
// and "door N" (the maps write CHAR= and DEST= first).
std::vector<std::pair<std::string, std::string>> BundledDoors() {
  std::vector<std::pair<std::string, std::string>> doors;
  for (int room = 1; room <= 255; ++room) {
    std::ifstream in(kData + "/MAP" + std::to_string(room) + ".TXT");
    if (!in) continue;
    std::string line;
    while (std::getline(in, line)) {
      int door = 0;
      int dest = 0;
      if (std::sscanf(line.c_str(), "@DOOR CHAR=%d DEST=%d", &door, &dest) != 2) continue;
      const std::string to = dest == 0 ? "escape" : "room" + std::to_string(dest);
      doors.emplace_back("room" + std::to_string(room) + " -> " + to, "door " + std::to_string(door));
    }
  }
  return doors;
}

TEST_F(Pictures, TheGraphNamesEveryBundledRoomAndDoor) {
  const ToolRun run = MapCheck({"--graph", kData}, dir_.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (int room = 1; room <= 14; ++room) {
    EXPECT_NE(run.out.find("  room" + std::to_string(room) + " [label=\"Room " + std::to_string(room) + "\\nMAP"),
              std::string::npos)
        << room;
  }
  const auto doors = BundledDoors();
  ASSERT_GE(doors.size(), 14u);
  for (const auto& [edge, door] : doors) {
    EXPECT_NE(run.out.find("  " + edge + " [label=\"" + door + ":"), std::string::npos) << edge << " " << door;
  }
  EXPECT_NE(run.out.find("escape [label=\"out of the catacombs"), std::string::npos);
  EXPECT_EQ(run.out.find("cannot be reached"), std::string::npos);
  // What the doors wait for, and who sees to it.
  EXPECT_NE(run.out.find("room1 -> room2 [label=\"door 1: opens at 40 points\", style=dashed]"), std::string::npos);
  EXPECT_NE(run.out.find("room13 -> escape [label=\"door 0: opens at 120 points\""), std::string::npos);
  EXPECT_NE(run.out.find("opens when LEVER set\\nLEVER: set by trigger k in room 2"), std::string::npos);
}

TEST_F(Pictures, TheGraphOfABrokenCatacombShowsWhatIsWrong) {
  // Room 1 leads to room 2 and to a room without a file; room 3 has a file
  // but no door leads there. A flag name with quotes and backslashes stays
  // inside its label.
  dir_.Write("PEDEPARM.TXT", "@DEFFLAG a\"b\\c\r\n");
  dir_.Write("MAP1.TXT", "@START DIR=E\r\n@DOOR CHAR=1 DEST=2\r\n@DOOR CHAR=2 DEST=4 CHKFLAGS1=a\"b\\c SIGN1=#\r\n"
                         "@TRIG CHAR=k SETFLAGS1=a\"b\\c\r\n" +
                             Layout().Put(10, 12, "S").Put(78, 12, "1").Put(78, 14, "2").Put(40, 10, "k").Text());
  dir_.Write("MAP2.TXT", "@DOOR CHAR=1 DEST=0\r\n" + Layout().Put(78, 12, "1").Text());
  dir_.Write("MAP3.TXT", "@DOOR CHAR=1 DEST=1\r\n" + Layout().Put(78, 12, "1").Text());
  const ToolRun run = MapCheck({"--graph", dir_.path()}, dir_.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("room3 [label=\"Room 3\\nMAP3.TXT\\ncannot be reached\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("room2 [label=\"Room 2\\nMAP2.TXT\\ncannot"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("missing4 [label=\"Room 4\\nno MAP4.TXT\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("room1 -> missing4 [label=\"door 2: opens when a\\\"b\\\\c set\\na\\\"b\\\\c: set by trigger k "
                         "in room 1\", style=dashed]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("room2 -> escape [label=\"door 1: open\", style=solid]"), std::string::npos) << run.out;

  // Graphviz takes the graph as it is.
  if (::access("/usr/bin/dot", X_OK) != 0) GTEST_SKIP() << "no Graphviz: apt install graphviz";
  const std::string svg = dir_.path() + "/catacombs.svg";
  const ToolRun drawn = MapCheck({"--graph-svg", svg, dir_.path()}, dir_.path());
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const std::string text = ReadWholeFile(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("cannot be reached"), std::string::npos);
  EXPECT_NE(text.find("a&quot;b\\c: set by trigger k in room 1"), std::string::npos) << text;
}

// The plain listing gives a flag name as the file spells it, on one line,
// even one that holds a backslash and an 'n' (DOT's own line break).
TEST_F(Pictures, ThePlainGraphKeepsAFlagNameWhole) {
  dir_.Write("PEDEPARM.TXT", "@DEFFLAG A\\nB\r\n");
  dir_.Write("MAP1.TXT", "@START DIR=E\r\n@DOOR CHAR=1 DEST=0 CHKFLAGS1=A\\nB SIGN1=#\r\n@TRIG CHAR=k SETFLAGS1=A\\nB\r\n" +
                             Layout().Put(10, 12, "S").Put(78, 12, "1").Put(40, 10, "k").Text());
  const ToolRun run = MapCheck({"--graph", "--plain", dir_.path()}, dir_.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("opens when A\\nB set\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("A\\nB: set by trigger k in room 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("A\\\n"), std::string::npos) << "a name split at its backslash: " << run.out;
}

TEST_F(Pictures, TheGraphOfTheBundledCatacombsIsDrawnByGraphviz) {
  if (::access("/usr/bin/dot", X_OK) != 0) GTEST_SKIP() << "no Graphviz: apt install graphviz";
  const std::string png = dir_.path() + "/catacombs.png";
  const ToolRun run = MapCheck({"--graph-png", png, kData}, dir_.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Decoded picture;
  ASSERT_TRUE(DecodePng(png, picture));
  EXPECT_GT(picture.width, 400);
  // A graph drawn into a file that cannot be made leaves nothing behind.
  const ToolRun refused = MapCheck({"--graph-svg", dir_.path() + "/no/such/folder/x.svg", kData}, dir_.path());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("no/such/folder/x.svg"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace skarrow

/*
 * The command line of the map checker. main has the arguments parsed into Options and hands over
 * to one function per form, or prints the plain report itself. Every form runs CheckFolder first,
 * since the picture needs the way into the room and the graph needs the unreachable rooms from its
 * result. Results go to standard output or the named file, complaints to standard error. The plain
 * check and --show exit with 1 when they count errors in the rooms; the PNG and graph forms fail
 * only when they cannot make their output.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_font.h"
#include "core/planes.h"
#include "door_graph.h"
#include "map_check.h"
#include "platform/posix/posix_console.h"
#include "png_writer.h"
#include "room_picture.h"
#include "text/format.h"
#include "text/screen_size.h"

namespace {

using skarrow::Charset;

constexpr const char* kUsage =
    "Usage: skarrow-mapcheck [DIR]\n"
    "       skarrow-mapcheck --show N [--plain] [--cp437 | --utf8] [DIR]\n"
    "       skarrow-mapcheck --png FILE N [--font FONT] [DIR]\n"
    "       skarrow-mapcheck --graph [--plain] [DIR]\n"
    "       skarrow-mapcheck --graph-svg FILE [DIR]\n"
    "       skarrow-mapcheck --graph-png FILE [DIR]\n"
    "Loads PEDEPARM.TXT and every MAPn.TXT of DIR (default: the current folder) with the\n"
    "game's own loader and reports what would go wrong in play.\n"
    "--show N draws room N as the game draws it when the 'pede enters, with the room's\n"
    "findings under it: UTF-8 on a UTF-8 terminal, otherwise CP437 with ANSI colours;\n"
    "--plain leaves the colours out. --png draws it as a PC text screen into a PNG file\n"
    "(8 x 16 font FONT, default /usr/share/consolefonts/default8x16.psf.gz).\n"
    "--graph writes the rooms and doors as a Graphviz graph (DOT), or with --plain as a\n"
    "list; --graph-svg and --graph-png draw it with Graphviz's dot.\n";

// What the command line asked for. `room` is set only by --show and --png, `file` only by the
// forms that write a picture file, and `charset` counts only when `forced` is true; otherwise
// ShowRoom chooses one.
struct Options {
  enum class Mode { Check, Show, Png, Graph, GraphSvg, GraphPng } mode = Mode::Check;
  std::string folder = ".";
  int room = 0;
  std::string file;
  std::string font = skarrow::kDefaultConsoleFont;
  bool plain = false;
  bool forced = false;
  Charset charset = Charset::Cp437;
};

// Help that was asked for is normal output with status 0; after a bad command line the same text
// goes to standard error with status 1.
int Usage(bool error) {
  std::fputs(kUsage, error ? stderr : stdout);
  return error ? 1 : 0;
}

// Accepts 1 to 255 in plain digits. The digit test refuses signs and spaces, which atoi would let
// through, and the limit of three characters keeps atoi from overflowing: "007" gives 7, while
// "0", "256" and "+5" are refused.
bool RoomNumber(const char* text, int& room) {
  if (std::strlen(text) == 0 || std::strlen(text) > 3 || std::strspn(text, "0123456789") != std::strlen(text)) {
    return false;
  }
  room = std::atoi(text);
  return room >= 1 && room <= 255;
}

// False for a command line that means nothing.
bool ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool folderGiven = false;
  bool modeGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as a value, whatever it looks like, and moves the loop past it:
    // "--font --plain" names a font called "--plain".
    auto next = [&](std::string& value) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Only one form may be asked for, so a second one is refused even when it repeats the first.
    auto mode = [&](Options::Mode m) {
      if (modeGiven) return false;
      modeGiven = true;
      options.mode = m;
      return true;
    };
    std::string value;
    if (a == "--show") {
      if (!mode(Options::Mode::Show) || !next(value) || !RoomNumber(value.c_str(), options.room)) return false;
    } else if (a == "--png") {
      // The order of the tests is the order of the arguments: the file name is taken before the
      // room number.
      if (!mode(Options::Mode::Png) || !next(options.file) || !next(value) || !RoomNumber(value.c_str(), options.room)) {
        return false;
      }
    } else if (a == "--graph") {
      if (!mode(Options::Mode::Graph)) return false;
    } else if (a == "--graph-svg" || a == "--graph-png") {
      if (!mode(a == "--graph-svg" ? Options::Mode::GraphSvg : Options::Mode::GraphPng) || !next(options.file)) {
        return false;
      }
    } else if (a == "--plain") {
      options.plain = true;
    } else if (a == "--cp437" || a == "--utf8") {
      // When both are given, the last one wins.
      options.forced = true;
      options.charset = a == "--utf8" ? Charset::Utf8 : Charset::Cp437;
    } else if (a == "--font") {
      if (!next(options.font)) return false;
    } else if (a == "--") {
      // Lets a folder name begin with a dash, as in "-- -rooms". It covers just that one argument;
      // options after it are still read as options.
      if (folderGiven || !next(options.folder)) return false;
      folderGiven = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      if (folderGiven) return false;
      folderGiven = true;
      options.folder = a;
    }
  }
  // These tests wait until all arguments are read, so that "--plain --show 3" works as well as
  // "--show 3 --plain".
  if (options.forced && options.mode != Options::Mode::Show) return false;
  if (options.plain && options.mode != Options::Mode::Show && options.mode != Options::Mode::Graph) return false;
  return true;
}

// What the sysop reads under a picture: how the 'pede came in, the room's
// findings and their count.
std::string RoomNotes(const skarrow::CheckResult& result, int room, const skarrow::RoomWay* way, Charset charset,
                      bool pens, const std::string& lineEnd, int& errors) {
  const std::string file = skarrow::Format("MAP%d.TXT", room);
  std::string out;
  if (room == 1) {
    out += file + ": a game begins here, at the start marker S" + lineEnd;
  } else if (way != nullptr) {
    // Indexed by direction, laid out like the numeric keypad: 7 is up-left, 2 is down, 5 is no
    // movement. The range test below keeps other values out of the array.
    static constexpr const char* kWords[] = {"nowhere", "down-left", "down", "down-right", "left", "nowhere",
                                             "right", "up-left", "up", "up-right"};
    out += skarrow::Format("%s: entered from room %d through door %d (column %d, row %d) moving %s", file.c_str(),
                           way->fromRoom, way->door, way->x, way->y,
                           way->direction >= 0 && way->direction <= 9 ? kWords[way->direction] : "nowhere") +
           lineEnd;
  } else {
    out += skarrow::Format("%s: no way from room 1 leads here: drawn as the first room of a game", file.c_str()) +
           lineEnd;
  }
  // The count goes back to the caller, which makes the exit status from it.
  errors = 0;
  int warnings = 0;
  for (const skarrow::CheckReport& report : result.reports) {
    // Only findings filed under this room's own map count here, so an error in another file does
    // not make --show fail.
    if (report.file != file) continue;
    ++(report.error ? errors : warnings);
    // The colour codes are added after the conversion, so they do not pass through it. Errors are
    // bold red, warnings yellow.
    const std::string text = skarrow::ShownText(skarrow::FormatReport(report), charset);
    out += pens ? std::string(report.error ? "\x1b[0;1;31m" : "\x1b[0;33m") + text + "\x1b[0m" : text;
    out += lineEnd;
  }
  out += skarrow::Format("%s: %d error%s, %d warning%s", file.c_str(), errors, errors == 1 ? "" : "s", warnings,
                         warnings == 1 ? "" : "s") +
         lineEnd;
  return out;
}

int ShowRoom(const Options& options) {
  const skarrow::CheckResult result = skarrow::CheckFolder(options.folder);
  const std::string file = skarrow::Format("MAP%d.TXT", options.room);
  const skarrow::RoomWay* way = skarrow::FirstWayInto(result, options.room);
  const skarrow::RoomPicture picture = skarrow::DrawRoom(options.folder, options.room, way);
  // The screen is used only after this test has passed.
  if (!picture.drawn) {
    std::fprintf(stderr, "skarrow-mapcheck: the game does not build room %d of %s (is there a %s?)\n", options.room,
                 skarrow::ShownText(options.folder, Charset::EightBit).c_str(), file.c_str());
    return 1;
  }
  const bool terminal = ::isatty(1) == 1;
  Charset charset = options.charset;
  if (!options.forced) {
    // As the door chooses for its console: the glyphs on a UTF-8 terminal;
    // a terminal that is not UTF-8 takes bytes 128-159 as controls; a file
    // or a pipe gets the bytes a BBS terminal takes.
    charset = !terminal ? Charset::Cp437 : skarrow::LocaleIsUtf8() ? Charset::Utf8 : Charset::EightBit;
  }
  // Colours also take part in choosing the line end: "--show 3" sent to a file ends its lines with
  // CR LF, but with --plain or --utf8 added they end with LF alone.
  const bool pens = !options.plain;
  // A bulletin for a BBS ends its lines as DOS does.
  const std::string lineEnd = charset == Charset::Cp437 && pens && !terminal ? "\r\n" : "\n";
  // Resets the colours first, so that whatever the terminal had set before does not tint the
  // picture.
  std::string out = pens ? "\x1b[0m" : "";
  // The rows a room takes: the status line and the playfield (the door never
  // draws the last row).
  out += skarrow::ScreenLines(*picture.screen, 0, skarrow::kVisibleRows, charset, pens, lineEnd);
  int errors = 0;
  out += RoomNotes(result, options.room, way, charset, pens, lineEnd, errors);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The picture has been printed either way; the status tells whether the room has errors, and
  // warnings do not count.
  return errors > 0 ? 1 : 0;
}

// The room's findings are neither printed nor counted here: status 0 means that the PNG was
// written.
int DrawPng(const Options& options) {
  const skarrow::CheckResult result = skarrow::CheckFolder(options.folder);
  const skarrow::RoomWay* way = skarrow::FirstWayInto(result, options.room);
  const skarrow::RoomPicture picture = skarrow::DrawRoom(options.folder, options.room, way);
  if (!picture.drawn) {
    std::fprintf(stderr, "skarrow-mapcheck: the game does not build room %d (is there a MAP%d.TXT?)\n", options.room,
                 options.room);
    return 1;
  }
  // The font is loaded before the output file is touched, so a bad font leaves an existing picture
  // as it was.
  skarrow::ConsoleFont font;
  std::string error;
  if (!font.Load(options.font, error)) {
    std::fprintf(stderr, "skarrow-mapcheck: %s (Debian: apt install console-data)\n",
                 skarrow::ShownText(error, Charset::EightBit).c_str());
    return 1;
  }
  // Draws all rows of the text screen, unlike --show, which stops at the visible ones.
  const skarrow::RgbImage image = skarrow::TextScreenImage(*picture.screen, font, skarrow::kRows);
  if (!skarrow::WritePng(options.file, image, error)) {
    std::fprintf(stderr, "skarrow-mapcheck: %s\n", skarrow::ShownText(error, Charset::EightBit).c_str());
    return 1;
  }
  return 0;
}

// ParseOptions allows --plain only with --graph, so the text handed to RenderGraph is DOT and not
// the listing.
int Graph(const Options& options) {
  const skarrow::CheckResult result = skarrow::CheckFolder(options.folder);
  const std::string graph = skarrow::CatacombGraph(options.folder, result, options.plain);
  if (options.mode == Options::Mode::Graph) {
    std::fwrite(graph.data(), 1, graph.size(), stdout);
    return 0;
  }
  std::string error;
  if (!skarrow::RenderGraph(graph, options.mode == Options::Mode::GraphSvg ? "svg" : "png", options.file, error)) {
    std::fprintf(stderr, "skarrow-mapcheck: %s\n", skarrow::ShownText(error, Charset::EightBit).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// skarrow-mapcheck [DIR]: checks the rooms of a game folder (the current
// folder without an argument). Exit status 0 when no error was found, 1 with
// errors (warnings alone do not fail). The other forms draw a room or the
// catacombs' doors (see the usage text).
int main(int argc, char** argv) {
  // Help is recognised only as the sole argument. Beside others, -h is refused as an unknown
  // option unless another option takes it as its value.
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) return Usage(false);
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage(true);
  switch (options.mode) {
    case Options::Mode::Show:
      return ShowRoom(options);
    case Options::Mode::Png:
      return DrawPng(options);
    case Options::Mode::Graph:
    case Options::Mode::GraphSvg:
    case Options::Mode::GraphPng:
      return Graph(options);
    // The plain check goes on below the switch.
    case Options::Mode::Check:
      break;
  }
  const skarrow::CheckResult result = skarrow::CheckFolder(options.folder);
  for (const skarrow::CheckReport& report : result.reports) {
    std::printf("%s\n", skarrow::FormatReport(report).c_str());
  }
  std::printf("%d room%s checked: %d error%s, %d warning%s\n", result.roomsChecked,
              result.roomsChecked == 1 ? "" : "s", result.errors, result.errors == 1 ? "" : "s",
              result.warnings, result.warnings == 1 ? "" : "s");
  return result.errors > 0 ? 1 : 0;
}

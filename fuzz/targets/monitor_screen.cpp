// What a node sends to the sysop's monitor: its answer line, then frames.
// skarrow-monitor reads the answer as it does from a node's socket (here one
// end of a socket pair), then shows what the answer calls for: the node list
// for a STATUS, the frames for KEYS or VIEW (on a UTF-8 terminal and an 8-bit
// one, 25 rows and a taller terminal with the notice below them, in pieces
// and whole), why the node is not watched for anything else. A node's words
// (the caller's name above all) reach the sysop's terminal inert; what the
// sysop's terminal is sent of the screen is drawn by the monitor itself and
// holds nothing but cursor moves, the first clear, the plain character set,
// attributes, colours, the cursor's visibility and the screen's glyphs
// (never a C1 control on a terminal that is not UTF-8); the terminal shows
// the node's screen as the monitor's model of it holds it, and pieces leave
// it showing what the whole does.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz_target.h"
#include "harness/pieces.h"
#include "harness/screen_check.h"
#include "node_folder.h"
#include "node_list.h"
#include "node_watch.h"
#include "screen_painter.h"
#include "support/painted_bytes.h"
#include "text/local_text.h"
#include "text/monitor_protocol.h"
#include "text/screen_model.h"

namespace skarrow::fuzz {
namespace {

constexpr int kTallRows = 30;
const std::string kName = "node 3 (pid 4242)";

void CheckPlain(std::string_view text, bool utf8, const char* what) {
  const std::size_t at = NotPlain(text, utf8);
  if (at == std::string_view::npos) return;
  FuzzFailure(std::string(what) + (utf8 ? " (UTF-8)" : " (8-bit)") + ": byte " + std::to_string(at) + " of \"" +
              std::string(text) + "\" acts on the sysop's terminal");
}

// The cells, the cursor and its visibility of `screen`: what a painter
// draws of it.
std::string Cells(const ScreenModel& screen) {
  std::string cells;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const ScreenCell& cell = screen.Cell(row, column);
      AppendUtf8(cells, cell.glyph);
      AppendScreenPen(cells, cell.pen);
    }
  }
  return cells + std::to_string(screen.CursorRow()) + ";" + std::to_string(screen.CursorColumn()) +
         (screen.CursorVisible() ? "+" : "-");
}

// What a terminal of 25 rows shows after `painted` (the CP437 bytes of an
// 8-bit one as their glyphs).
std::string Shows(const std::string& painted, bool utf8) {
  ScreenModel terminal;
  terminal.Feed(utf8 ? painted : LocalText(painted, LocalTextMode{true, false, false}));
  return Cells(terminal);
}

void ShowFrames(std::string_view frames) {
  for (bool utf8 : {true, false}) {
    for (int rows : {25, kTallRows}) {
      const std::string notice = "skarrow-monitor: " + kName + ", view only. Ctrl-] detaches.";
      NodeView whole(utf8, rows, notice);
      const std::string all = whole.Take(frames);
      // As a socket may hand them over: 1, 2, 3, 5, 8, 13 ... bytes.
      NodeView pieces(utf8, rows, notice);
      std::string shown;
      InPieces(frames, 4096, [&](std::string_view piece) {
        shown += pieces.Take(piece);
        return !pieces.Ended();
      });
      for (const std::string* painted : {&all, static_cast<const std::string*>(&shown)}) {
        const std::size_t at = NotPainted(*painted, utf8, false);
        if (at != std::string_view::npos) {
          FuzzFailure(std::string("the sysop's terminal") + (utf8 ? " (UTF-8)" : " (8-bit)") + " is sent byte " +
                      std::to_string(at) + " of \"" + *painted + "\", which the monitor does not draw");
        }
      }
      // (On a taller terminal the notice stands below the 25 rows.)
      if (rows == 25 && Shows(shown, utf8) != Shows(all, utf8)) {
        FuzzFailure("the node's frames in pieces show unlike the whole");
      }
      if (rows == 25 && utf8 && Shows(shown, utf8) != Cells(pieces.Screen())) {
        FuzzFailure("the sysop's terminal shows other than the node's screen");
      }
      if (pieces.Ended() != whole.Ended() || pieces.LastWord() != whole.LastWord()) {
        FuzzFailure("the node's last word in pieces unlike the whole");
      }
      for (bool detached : {false, true}) {
        CheckPlain(WatchEndLine(whole.LastWord(), detached, kName, utf8), utf8, "the line a watch ends with");
      }
    }
  }
}

void ShowAnswer(const NodeAnswer& answer) {
  NodeEntry entry;
  entry.pid = 4242;
  entry.socketName = "4242.sock";
  if (answer.answer == "STATUS") {
    entry.answered = true;
    entry.status = answer;
  } else {
    entry.problem = "refused: " + answer.Field("why");
  }
  NodeEntry other;
  other.pid = 77;
  other.socketName = "77.sock";
  other.answered = true;
  other.status.answer = "STATUS";
  other.status.fields = {{"node", "1"}, {"mode", "DOORSYS"}, {"line", "socket"}, {"caller", "Ann Lee"},
                         {"doing", "title"}, {"left", "30"}, {"idle", "2"}, {"keys", "0"}};
  for (bool utf8 : {true, false}) {
    CheckPlain(FormatNodeList({entry, other}, utf8), utf8, "the node list");
    CheckPlain(WatchRefusal(kName, answer, utf8), utf8, "why the node is not watched");
  }
}

}  // namespace
}  // namespace skarrow::fuzz

SKARROW_FUZZ_TARGET(monitor_screen) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) FuzzFailure("no socket pair");
  // The node's bytes wait in the socket, then the node closes its end.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const ssize_t n = ::send(pair[1], input.data(), input.size(), MSG_NOSIGNAL);
    if (n <= 0) FuzzFailure("the socket pair takes no more");
    input.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(pair[1], SHUT_WR);
  NodeAnswer answer;
  std::string rest;
  std::string why;
  const MonitorRequest request = size % 2 == 0 ? MonitorRequest::Attach : MonitorRequest::Status;
  const bool answered = Ask(pair[0], request, answer, rest, why, 1000);
  // What came behind the answer line, as the watch reads it.
  char buffer[16384];
  for (ssize_t n; (n = ::recv(pair[0], buffer, sizeof buffer, 0)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
  ::close(pair[0]);
  ::close(pair[1]);
  if (!answered) {
    if (why.empty()) FuzzFailure("no answer and no reason");
    return;
  }
  if (answer.answer == "KEYS" || answer.answer == "VIEW") {
    ShowFrames(rest);
  } else {
    ShowAnswer(answer);
  }
}

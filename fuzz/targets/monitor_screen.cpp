// What a node sends to the sysop's monitor: its answer line, then frames.
// skarrow-monitor reads the answer as it does from a node's socket (here one
// end of a socket pair), then shows what the answer calls for: the node list
// for a STATUS, the frames for KEYS or VIEW (on a UTF-8 terminal and an 8-bit
// one, 25 rows and a taller terminal with the notice below them, in pieces
// and whole), why the node is not watched for anything else. A node's words
// (the caller's name above all) reach the sysop's terminal inert; the
// screen's own bytes reach a terminal that is not UTF-8 without C1 controls;
// pieces show what the whole shows.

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
#include "platform/monitor_protocol.h"
#include "session.h"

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

// Whole UTF-8 characters, however long or short they may be: what a node's
// stream always is (the console's text in UTF-8 and the model's repaint).
bool WellFormedUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    std::size_t length = 1;
    if ((b & 0xE0) == 0xC0) length = 2;
    else if ((b & 0xF0) == 0xE0) length = 3;
    else if ((b & 0xF8) == 0xF0) length = 4;
    else if (b >= 0x80) return false;
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The data payloads of the whole frames up to the node's last word.
std::string DataPayloads(std::string_view bytes) {
  std::string data;
  for (std::size_t n = FrameLength(bytes); n > 0 && n <= bytes.size(); n = FrameLength(bytes)) {
    if (bytes[0] == kFrameNotice) break;
    if (bytes[0] == kFrameData) data.append(bytes.substr(kFrameHeader, n - kFrameHeader));
    bytes.remove_prefix(n);
  }
  return data;
}

void ShowFrames(std::string_view frames) {
  const bool wellFormed = WellFormedUtf8(DataPayloads(frames));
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
      if ((utf8 || wellFormed) && shown != all) FuzzFailure("the node's frames in pieces show unlike the whole");
      if (pieces.Ended() != whole.Ended() || pieces.LastWord() != whole.LastWord()) {
        FuzzFailure("the node's last word in pieces unlike the whole");
      }
      if (!utf8) {
        for (std::size_t i = 0; i < all.size(); ++i) {
          const auto b = static_cast<uint8_t>(all[i]);
          if (b >= 0x80 && b < 0xA0) FuzzFailure("a C1 control for a terminal that is not UTF-8");
        }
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

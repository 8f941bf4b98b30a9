#pragma once

#include <string>
#include <string_view>

namespace skarrow {

// Turns the node's stream (UTF-8) into what a terminal that is not UTF-8
// shows as the local console would there: each glyph as its CP437 byte,
// bytes 128-159 as the nearest ASCII letter, anything else as '?'. A
// character split between two pieces is put together.
class Utf8ToCp437 {
 public:
  std::string Convert(std::string_view utf8);

 private:
  std::string carry_;
};

// The node's frames as the sysop's terminal is given them: the screen's
// bytes as they come on a UTF-8 terminal, through Utf8ToCp437 on another;
// with `rows` above the node's 25 the notice below them is written again
// after the node clears its screen. A frame split between two pieces waits
// for its rest; the node's last word ends the stream.
class NodeView {
 public:
  NodeView(bool utf8, int rows, std::string notice);
  // Takes bytes from the node: the terminal's bytes for the whole frames
  // among them and those before. Nothing more once the stream has ended.
  std::string Take(std::string_view bytes);
  bool Ended() const { return ended_; }
  const std::string& LastWord() const { return lastWord_; }

 private:
  bool utf8_;
  int rows_;
  std::string notice_;
  Utf8ToCp437 toCp437_;
  std::string inbox_;
  bool ended_ = false;
  std::string lastWord_;
};

// The line a watch ends with: the node's last word, or who ended it.
std::string WatchEndLine(const std::string& lastWord, bool detached, const std::string& name, bool utf8);

// Watches a node on this terminal: `fd` is the connection after the node's
// KEYS or VIEW answer, `rest` the bytes that came behind the answer, `name`
// says which node it is. With `keyboard` the sysop's keys go to the node.
// Returns when the sysop detaches (Ctrl-]), the terminal goes (end of file,
// SIGHUP, SIGTERM) or the node ends the connection; the terminal is put back
// as it was. The exit status for the program.
int WatchNode(int fd, std::string rest, const std::string& name, bool keyboard);

}  // namespace skarrow

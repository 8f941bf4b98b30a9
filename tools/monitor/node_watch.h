#pragma once

#include <string>
#include <string_view>

#include "screen_painter.h"
#include "text/screen_model.h"

namespace skarrow {

// The node's frames as the sysop's terminal is given them: the screen's
// bytes go into the monitor's own model of the node's screen, and the
// terminal gets what ScreenPainter draws from it (UTF-8, or CP437 on a
// terminal that is not UTF-8), never the node's bytes; so a node, whoever
// runs it, can only change cells. With `rows` above the node's 25 the notice
// is written below them once, where nothing the node does reaches it. A frame
// split between two pieces waits for its rest; the node's last word ends the
// stream.
class NodeView {
 public:
  NodeView(bool utf8, int rows, std::string notice);
  // Takes bytes from the node: the terminal's bytes for the whole frames
  // among them and those before. Nothing more once the stream has ended.
  std::string Take(std::string_view bytes);
  bool Ended() const { return ended_; }
  const std::string& LastWord() const { return lastWord_; }
  // The node's screen as the frames so far have drawn it.
  const ScreenModel& Screen() const { return model_; }

 private:
  int rows_;
  std::string notice_;
  ScreenModel model_;
  ScreenPainter painter_;
  bool noticeShown_ = false;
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

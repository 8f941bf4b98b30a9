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

// Watches a node on this terminal: `fd` is the connection after the node's
// KEYS or VIEW answer, `rest` the bytes that came behind the answer, `name`
// says which node it is. With `keyboard` the sysop's keys go to the node.
// Returns when the sysop detaches (Ctrl-]), the terminal goes (end of file,
// SIGHUP, SIGTERM) or the node ends the connection; the terminal is put back
// as it was. The exit status for the program.
int WatchNode(int fd, std::string rest, const std::string& name, bool keyboard);

}  // namespace skarrow

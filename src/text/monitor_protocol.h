#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skarrow {

// The conversation between a node and the sysop's monitor (skarrow-monitor)
// on the node's Unix socket, version 1.
//
// The monitor opens with one line, "SKARROW-MONITOR 1 <request>\n", where the
// request is status, attach, view or take. The node answers with one line,
// "SKARROW-NODE 1 <ANSWER>", then fields "\t<key>=<value>", then "\n":
//   STATUS   (to status) the node's report; then the node closes.
//   KEYS     (to attach, take) the monitor holds the keyboard; frames follow.
//   VIEW     (to view) the monitor watches; frames follow.
//   HELD     (to attach) another monitor holds the keyboard: its pid and
//            user; then the node closes.
//   REFUSED  why; then the node closes. Also the first and only line for a
//            peer that may not watch the node (it never gets to ask).
// A field's value has every byte outside printable ASCII, and the tab and
// the backslash, written as \xHH, so a caller's name can hold anything.
//
// After KEYS or VIEW the node sends frames: a type byte, the payload's length
// in two bytes (high byte first) and the payload:
//   'D'  the local screen's stream as a UTF-8 terminal takes it (the first
//        frame repaints the whole screen). The monitor feeds it to a model
//        of the screen of its own and draws the sysop's terminal from that,
//        never writing these bytes there as they are.
//   'N'  a last word for the sysop (why the node ends the connection).
// The monitor sends the sysop's keys as the terminal sends them; the node
// reads them as the local keyboard's (those of a view-only monitor are
// dropped). Byte 29 (Ctrl-]) from the monitor detaches it, as does closing
// the connection.
inline constexpr int kMonitorProtocolVersion = 1;
inline constexpr char kMonitorHelloWord[] = "SKARROW-MONITOR";
inline constexpr char kNodeAnswerWord[] = "SKARROW-NODE";
inline constexpr std::size_t kMonitorLineLimit = 4096;
inline constexpr char kFrameData = 'D';
inline constexpr char kFrameNotice = 'N';
inline constexpr std::size_t kFrameHeader = 3;
inline constexpr std::size_t kFramePayloadLimit = 0xFFFF;
inline constexpr uint8_t kDetachKey = 29;  // Ctrl-]

enum class MonitorRequest { Status, Attach, View, Take };

// What the running game tells a monitor about itself; the platform adds
// what it knows (the pid, the caller's line, how long since the last key).
struct NodeReport {
  int node = 0;
  std::string mode;      // the door mode's word on the command line: LOCAL, DOORSYS, ...
  bool local = true;     // no remote caller (COM port 0)
  std::string caller;    // the caller's name as the door keeps it (CP437)
  std::string activity;  // starting, title, screens, playing, scores, chat, message, leaving
  int room = 0;          // while playing: the room, score and the 'pede's length
  int score = 0;
  int length = 0;
  int minutesLeft = 0;
  int32_t lastKeyTime = 0;  // the clock reading of the caller's last key
};

// What a monitor did at the node, for the node's log: who (the monitor's
// process and user, from the socket's credentials) attached with the
// keyboard, watched beside it, took it over (from the one that held it, or
// 0) or went away. The node's own end lets every monitor go unlogged.
enum class MonitorAction : uint8_t { Attach, View, Take, Detach };
struct MonitorEvent {
  MonitorAction action = MonitorAction::Attach;
  int pid = 0;
  unsigned uid = 0;
  int from = 0;  // Take: the pid of the monitor that held the keyboard before
};

using MonitorField = std::pair<std::string, std::string>;

// A line of the node's, taken apart.
struct NodeAnswer {
  std::string answer;  // STATUS, KEYS, VIEW, HELD, REFUSED
  std::vector<MonitorField> fields;
  // The value of a field (unescaped), or "" when there is none.
  std::string Field(std::string_view key) const;
};

std::string HelloLine(MonitorRequest request);
enum class HelloStatus { Ok, OtherVersion, Garbage };
// Reads the monitor's first line (without its "\n").
HelloStatus ParseHello(std::string_view line, MonitorRequest& request);

// The node's line, "\n" included. Values are escaped here.
std::string AnswerLine(std::string_view answer, const std::vector<MonitorField>& fields);
// Reads the node's line (without its "\n"); false when it is no answer of
// this version.
bool ParseAnswer(std::string_view line, NodeAnswer& answer);

std::string EscapeField(std::string_view value);
std::string UnescapeField(std::string_view text);

// Appends `payload` as frames of `type` (as many as its length needs).
void AppendFrames(std::string& out, char type, std::string_view payload);
// The length of the whole frame at the start of `bytes`, or 0 while its
// header is not complete.
std::size_t FrameLength(std::string_view bytes);

}  // namespace skarrow

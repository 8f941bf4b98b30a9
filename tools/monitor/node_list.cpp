/*
 * Turns the answers gathered from the nodes into text for the sysop's terminal: the node list, and
 * the reason a watch was turned down. Field values come from the node, so they pass through Shown,
 * which cuts them and replaces control characters, before they are laid out. Widths are counted in
 * CP437 bytes, before any conversion to UTF-8, because that is what keeps the columns straight.
 */
#include "node_list.h"

#include <algorithm>
#include <cstdio>

#include "text/key_codes.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

struct ActivityText {
  std::string_view word;
  const char* text;
};
constexpr ActivityText kActivities[] = {
    {"starting", "starting"},
    {"title", "title screen"},
    {"screens", "information screens"},
    {"scores", "high-score table"},
    {"chat", "chat with the sysop"},
    {"message", "sysop's message"},
    {"leaving", "leaving"},
};

// The columns of the list, so that a line fits 79 columns.
constexpr std::size_t kModeWidth = 8;
// The widths add up with their blanks: 13 for node and pid, 9 + 7 + 15 + 26 for these four columns
// and 9 for the two times make 79.
constexpr std::size_t kLineWidth = 6;
constexpr std::size_t kCallerWidth = 14;
constexpr std::size_t kDoingWidth = 25;

// `text` (of `shownWidth` columns) and blanks up to `width` columns, and one
// more between this column and the next.
std::string Column(const std::string& text, std::size_t shownWidth, std::size_t width) {
  // The width is passed in because the size of text can't serve: a one-column accented letter is
  // two bytes in UTF-8. The comparison also keeps the unsigned subtraction from wrapping.
  return text + std::string(shownWidth < width ? width - shownWidth : 0, ' ') + " ";
}

// A CP437 byte is one column, whatever it becomes in UTF-8.
std::string Plain(const std::string& text, std::size_t width, bool utf8) {
  return Column(Shown(text, utf8, width), std::min(text.size(), width), width);
}

}  // namespace

std::string Doing(const NodeAnswer& status) {
  const std::string word = status.Field("doing");
  if (word == "playing") {
    // Room 3, score 120 and length 7 give "room 3 score 120 len 7", 22 of the 25 columns.
    return "room " + status.Field("room") + " score " + status.Field("score") + " len " + status.Field("length");
  }
  for (const ActivityText& a : kActivities) {
    if (a.word == word) return a.text;
  }
  // A word not in the table comes back just as the node sent it, so the caller must put the result
  // through Shown.
  return word;
}

std::string Shown(std::string_view bytes, bool utf8, std::size_t width) {
  std::string plain;
  for (char c : bytes.substr(0, width)) {
    const auto byte = static_cast<uint8_t>(c);
    // The byte is compared unsigned; as a signed char, CP437 letters from 128 up would be negative
    // and turn into '?'. A line feed becomes '?' too, so a field can't start a new line.
    plain.push_back(byte < ' ' || byte == kDelete ? '?' : c);
  }
  return LocalText(plain, LocalTextMode{utf8, false, !utf8});
}

std::string WatchRefusal(const std::string& name, const NodeAnswer& answer, bool utf8) {
  if (answer.answer == "HELD") {
    return "the keyboard of " + name + " is held by skarrow-monitor pid " + Shown(answer.Field("pid"), utf8, 12) +
           " (" + Shown(answer.Field("user"), utf8, 32) + "): --view watches beside it, --take takes the keyboard over";
  }
  if (answer.answer == "REFUSED") return name + " refused: " + Shown(answer.Field("why"), utf8, 200);
  return name + " gave an answer this monitor does not know: " + Shown(answer.answer, utf8, 40);
}

std::string FormatNodeList(const std::vector<NodeEntry>& nodes, bool utf8) {
  std::string out = "NODE     PID " + Column("MODE", 4, kModeWidth) + Column("LINE", 4, kLineWidth) +
                    Column("CALLER", 6, kCallerWidth) + Column("DOING", 5, kDoingWidth) + "LEFT IDLE\n";
  std::string held;
  char text[160];
  for (const NodeEntry& n : nodes) {
    if (!n.answered) {
      std::snprintf(text, sizeof text, "   ? %7d ", static_cast<int>(n.pid));
      // The prefix takes 13 columns, so 66 more fill the line to 79.
      out += text + Shown(n.problem, utf8, 66) + "\n";
      continue;
    }
    const NodeAnswer& s = n.status;
    std::snprintf(text, sizeof text, "%4d %7d ", n.Node(), static_cast<int>(n.pid));
    out += text;
    out += Plain(s.Field("mode"), kModeWidth, utf8);
    out += Plain(s.Field("line"), kLineWidth, utf8);
    out += Plain(s.Field("caller"), kCallerWidth, utf8);
    out += Plain(Doing(s), kDoingWidth, utf8);
    std::snprintf(text, sizeof text, "%4s %4s\n", Shown(s.Field("left"), utf8, 6).c_str(),
                  Shown(s.Field("idle"), utf8, 6).c_str());
    out += text;
    const std::string keys = s.Field("keys");
    // An empty field or "0" means that nobody holds the keyboard. The other cases are gathered in
    // held and follow the whole table after a blank line.
    if (!keys.empty() && keys != "0") {
      std::snprintf(text, sizeof text, "Node %d (pid %d): the keyboard is held by skarrow-monitor pid %s.\n", n.Node(),
                    static_cast<int>(n.pid), Shown(keys, utf8, 8).c_str());
      held += text;
    }
  }
  return held.empty() ? out : out + "\n" + held;
}

}  // namespace skarrow

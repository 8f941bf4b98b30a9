#include "node_list.h"

#include <cstdio>

#include "platform/local_text.h"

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

std::string Padded(const std::string& text, std::size_t shownWidth, std::size_t width) {
  return shownWidth >= width ? text : text + std::string(width - shownWidth, ' ');
}

}  // namespace

std::string Doing(const NodeAnswer& status) {
  const std::string word = status.Field("doing");
  if (word == "playing") {
    return "room " + status.Field("room") + ", score " + status.Field("score") + ", length " +
           status.Field("length");
  }
  for (const ActivityText& a : kActivities) {
    if (a.word == word) return a.text;
  }
  return Shown(word, false, 30);
}

std::string Shown(std::string_view bytes, bool utf8, std::size_t width) {
  std::string plain;
  for (char c : bytes.substr(0, width)) {
    const auto byte = static_cast<uint8_t>(c);
    plain.push_back(byte < 32 || byte == 127 ? '?' : c);
  }
  return LocalText(plain, LocalTextMode{utf8, false, !utf8});
}

std::string FormatNodeList(const std::vector<NodeEntry>& nodes, bool utf8) {
  constexpr std::size_t kCallerWidth = 22;
  constexpr std::size_t kDoingWidth = 30;
  std::string out = "NODE     PID  " + Padded("MODE", 4, 10) + Padded("LINE", 4, 8) + Padded("CALLER", 6, kCallerWidth + 2) +
                    Padded("DOING", 5, kDoingWidth + 2) + "LEFT  IDLE  KEYS\n";
  char text[64];
  for (const NodeEntry& n : nodes) {
    if (!n.answered) {
      std::snprintf(text, sizeof text, "   ? %7d  ", static_cast<int>(n.pid));
      out += text + n.problem + "\n";
      continue;
    }
    const NodeAnswer& s = n.status;
    std::snprintf(text, sizeof text, "%4d %7d  ", n.Node(), static_cast<int>(n.pid));
    out += text;
    out += Padded(Shown(s.Field("mode"), false, 8), s.Field("mode").substr(0, 8).size(), 10);
    out += Padded(Shown(s.Field("line"), false, 6), s.Field("line").substr(0, 6).size(), 8);
    const std::string caller = s.Field("caller");
    out += Padded(Shown(caller, utf8, kCallerWidth), std::min(caller.size(), kCallerWidth), kCallerWidth + 2);
    const std::string doing = Doing(s).substr(0, kDoingWidth);
    out += Padded(doing, doing.size(), kDoingWidth + 2);
    const std::string keys = s.Field("keys");
    std::snprintf(text, sizeof text, "%4s %5s  %s", Shown(s.Field("left"), false, 6).c_str(),
                  Shown(s.Field("idle"), false, 6).c_str(), keys.empty() || keys == "0" ? "-" : Shown(keys, false, 8).c_str());
    out += text;
    out += "\n";
  }
  return out;
}

}  // namespace skarrow

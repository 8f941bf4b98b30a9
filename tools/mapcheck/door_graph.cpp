#include "door_graph.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "check_platform.h"
#include "core/door.h"
#include "core/items.h"
#include "core/planes.h"
#include "core/rules.h"
#include "room_picture.h"
#include "text/format.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace skarrow {

namespace {

constexpr int kLastRoom = 255;  // a door's destination is 8 bits wide
constexpr int kFlagBits = 32;

// A door of a room as it stands when the room is entered.
struct GraphDoor {
  int number = 0;
  DoorRecord record;
  bool named = false;  // the map has a @DOOR line for it
};

// What changes a flag: "trigger k in room 3".
struct FlagSource {
  std::string what;
  FlagChange change;
};

struct GraphRoom {
  bool present = false;
  bool loaded = false;
  std::vector<GraphDoor> doors;
};

// Text as a DOT string's content: quotes and backslashes escaped.
std::string DotQuoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

class GraphMaker {
 public:
  GraphMaker(const std::string& folder, const CheckResult& result)
      : platform_(folder), door_(std::make_unique<Door>(platform_)), result_(result) {
    door_->caller.doorMode = kLocal;
  }

  // The graph as DOT, and the same as a listing of plain text. The words
  // are made as plain text (what comes from the folder with CP437 letters
  // as their glyphs, control bytes as '?') and quoted for DOT only as the
  // graph takes them.
  std::string Make(bool text);

 private:
  void LoadRoom(int number);
  std::string FlagName(int bit) const {
    if (bit == 0) return "an unknown flag";
    return ShownText(door_->flagNames.names[static_cast<std::size_t>(bit - 1)], Charset::Utf8);
  }
  // "GATE set and KEY clear".
  std::string ConditionText(const FlagCondition& condition) const;
  // When the door is open, in words.
  std::string OpeningText(const DoorRecord& record) const;
  // What sets (or, for `clear`, clears) the flag, in words.
  std::string SourcesText(int bit, bool clear) const;

  CheckPlatform platform_;
  std::unique_ptr<Door> door_;
  const CheckResult& result_;
  std::array<GraphRoom, kLastRoom + 1> rooms_{};
  std::vector<FlagSource> sources_;
};

void GraphMaker::LoadRoom(int number) {
  GraphRoom& room = rooms_[static_cast<std::size_t>(number)];
  Door& door = *door_;
  door.game = GameState{};
  door.game.room = static_cast<int16_t>(number);
  door.game.EnterRoom();
  door.gameFlags = 0;
  door.player = PlayerPede{};
  door.planes = Planes{};
  try {
    room.loaded = LoadMap(door);
  } catch (const CheckerExit&) {
    room.loaded = false;
  }
  if (!room.loaded) return;
  // The @START lines applied their changes to the (empty) flags.
  if (door.gameFlags != 0) {
    sources_.push_back(FlagSource{Format("the start of room %d", number), FlagChange{door.gameFlags, 0, 0}});
  }
  const RoomItems& items = door.items;
  for (std::size_t k = 0; k < items.triggers.size(); ++k) {
    if (items.triggers[k]) {
      sources_.push_back(FlagSource{Format("trigger %c in room %d", TriggerTag(k), number), items.triggers[k]->change});
    }
  }
  for (int k = 0; k < items.eventCount; ++k) {
    sources_.push_back(FlagSource{Format("event %d in room %d", k + 1, number),
                                  items.events[static_cast<std::size_t>(k)]->change});
  }
  for (std::size_t k = 0; k < items.monsters.size(); ++k) {
    if (items.monsters[k]) {
      sources_.push_back(FlagSource{Format("the death of monster %c in room %d", MonsterTag(k), number),
                                    items.monsters[k]->change});
    }
  }
  std::array<bool, kDoorCount> hasCell{};
  for (uint8_t value : door.planes.map) {
    if (IsDoorTag(value)) hasCell[DoorIndex(value)] = true;
  }
  for (int d = 0; d < kDoorCount; ++d) {
    if (!hasCell[static_cast<std::size_t>(d)]) continue;
    GraphDoor graphDoor;
    graphDoor.number = d;
    graphDoor.record = items.doors[static_cast<std::size_t>(d)];
    // A door without a @DOOR line keeps its reset record: threshold 65535 in
    // both stages.
    graphDoor.named = graphDoor.record.threshold[0] != kHighestThreshold || graphDoor.record.stage != 0;
    room.doors.push_back(graphDoor);
  }
}

std::string GraphMaker::ConditionText(const FlagCondition& condition) const {
  std::string text;
  for (int bit = 0; bit < kFlagBits; ++bit) {
    const FlagSet mask = FlagSet{1} << bit;
    for (bool clear : {false, true}) {
      if (((clear ? condition.mustClear : condition.mustSet) & mask) == 0) continue;
      if (!text.empty()) text += " and ";
      text += FlagName(bit) + (clear ? " clear" : " set");
    }
  }
  return text;
}

std::string GraphMaker::OpeningText(const DoorRecord& record) const {
  const int s = record.stage != 0 ? 1 : 0;
  const int t = 1 - s;
  const bool openNow = record.sign[static_cast<std::size_t>(s)] == ' ';
  const bool openThen = record.sign[static_cast<std::size_t>(t)] == ' ';
  // The door changes stage when the room's points reach the threshold of
  // its stage and the stage's condition holds. 65535 points are never
  // earned in one room in a real game.
  const uint16_t threshold = record.threshold[static_cast<std::size_t>(s)];
  const bool changes = threshold != kHighestThreshold && openNow != openThen;
  if (!changes) return openNow ? "open" : "never opens";
  const uint16_t back = record.threshold[static_cast<std::size_t>(t)];
  auto unconditional = [&record](int stage) {
    const FlagCondition& c = record.check[static_cast<std::size_t>(stage)];
    return record.threshold[static_cast<std::size_t>(stage)] == 0 && c.mustSet == 0 && c.mustClear == 0;
  };
  // Both rules met from the start: the door changes stage in every tick.
  if (back == 0 && unconditional(s) && unconditional(t)) return "blinks: open every other tick";
  std::string when;
  if (threshold > 0) when = Format("at %u points", static_cast<unsigned>(threshold));
  const std::string flags = ConditionText(record.check[static_cast<std::size_t>(s)]);
  if (!flags.empty()) when += (when.empty() ? "when " : " when ") + flags;
  if (when.empty()) when = "at once";
  return openNow ? "open, closes " + when : "opens " + when;
}

std::string GraphMaker::SourcesText(int bit, bool clear) const {
  const FlagSet mask = FlagSet{1} << bit;
  std::string text;
  for (const FlagSource& source : sources_) {
    const FlagSet does = (clear ? source.change.clear : source.change.set) | source.change.toggle;
    if ((does & mask) == 0) continue;
    text += text.empty() ? "" : ", ";
    text += source.what;
  }
  const std::string name = FlagName(bit);
  if (text.empty()) return clear ? name + ": clear unless set" : name + ": nothing sets it";
  return name + (clear ? ": cleared by " : ": set by ") + text;
}

std::string GraphMaker::Make(bool asText) {
  ReadParameters(*door_);
  for (int number = 1; number <= kLastRoom; ++number) {
    rooms_[static_cast<std::size_t>(number)].present = platform_.Exists(Format("MAP%d.TXT", number));
    if (rooms_[static_cast<std::size_t>(number)].present) LoadRoom(number);
  }
  const std::set<int> unreachable(result_.unreachable.begin(), result_.unreachable.end());

  std::string dot =
      "digraph catacombs {\n"
      "  graph [rankdir=LR, fontname=\"Helvetica\", label=\"The catacombs: rooms and doors\", labelloc=t];\n"
      "  node [shape=box, style=rounded, fontname=\"Helvetica\"];\n"
      "  edge [fontname=\"Helvetica\", fontsize=10];\n";
  std::set<int> missing;
  bool escape = false;
  std::string edges;
  std::string listing;
  for (int number = 1; number <= kLastRoom; ++number) {
    const GraphRoom& room = rooms_[static_cast<std::size_t>(number)];
    if (!room.present) continue;
    std::string label = Format("Room %d\\nMAP%d.TXT", number, number);
    std::string style;
    if (number == 1) {
      label += "\\ngames begin here";
      style = ", penwidth=2";
    }
    if (!room.loaded) label += "\\nthe loader does not build it";
    if (unreachable.count(number) != 0) {
      label += "\\ncannot be reached";
      style += ", style=\"rounded,filled\", fillcolor=\"#f4c7c3\"";
    }
    dot += Format("  room%d [label=\"%s\"%s];\n", number, label.c_str(), style.c_str());
    listing += Format("Room %d (MAP%d.TXT)", number, number);
    if (number == 1) listing += ", where games begin";
    if (!room.loaded) listing += ", which the loader does not build";
    if (unreachable.count(number) != 0) listing += ", which cannot be reached from room 1";
    listing += "\n";
    for (const GraphDoor& door : room.doors) {
      const DoorRecord& record = door.record;
      std::string target;
      if (record.dest == 0) {
        target = "escape";
        escape = true;
      } else if (!rooms_[record.dest].present) {
        target = Format("missing%d", record.dest);
        missing.insert(record.dest);
      } else {
        target = Format("room%d", record.dest);
      }
      const std::string opening = OpeningText(record);
      const char* unnamed = door.named ? "" : " (no @DOOR line)";
      // What sets or clears each flag the door waits for: the label's lines
      // under the door, and the listing's.
      std::vector<std::string> waits;
      const int s = record.stage != 0 ? 1 : 0;
      const FlagCondition& check = record.check[static_cast<std::size_t>(s)];
      if (opening != "open" && opening != "never opens") {
        for (int bit = 0; bit < kFlagBits; ++bit) {
          const FlagSet mask = FlagSet{1} << bit;
          if ((check.mustSet & mask) != 0) waits.push_back(SourcesText(bit, false));
          if ((check.mustClear & mask) != 0) waits.push_back(SourcesText(bit, true));
        }
      }
      std::string edgeLabel = DotQuoted(Format("door %d%s: %s", door.number, unnamed, opening.c_str()));
      for (const std::string& wait : waits) edgeLabel += "\\n" + DotQuoted(wait);
      const char* line = opening == "open" || opening.rfind("open,", 0) == 0 ? "solid"
                         : opening == "never opens"                          ? "dotted"
                                                                             : "dashed";
      edges += Format("  room%d -> %s [label=\"%s\", style=%s];\n", number, target.c_str(), edgeLabel.c_str(), line);
      const std::string to = record.dest == 0 ? std::string("out of the catacombs")
                             : rooms_[record.dest].present ? Format("room %d", record.dest)
                                                           : Format("room %d (no MAP%d.TXT)", record.dest, record.dest);
      listing += Format("  door %d%s to %s: %s", door.number, unnamed, to.c_str(), opening.c_str());
      for (const std::string& wait : waits) listing += "\n    " + wait;
      listing += "\n";
    }
  }
  if (escape) {
    dot += "  escape [label=\"out of the catacombs\\n(the escape)\", shape=doubleoctagon, style=filled, "
           "fillcolor=\"#c8e6c9\"];\n";
  }
  for (int number : missing) {
    dot += Format("  missing%d [label=\"Room %d\\nno MAP%d.TXT\", style=\"rounded,dashed\"];\n", number, number, number);
  }
  dot += edges;
  dot += "}\n";
  return asText ? listing : dot;
}

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string CatacombGraph(const std::string& folder, const CheckResult& result, bool text) {
  GraphMaker maker(folder, result);
  return maker.Make(text);
}

bool RenderGraph(const std::string& graph, const std::string& format, const std::string& path, std::string& error) {
  // dot writes to a work file beside the picture, which takes its name only
  // once dot has succeeded. The names go to no shell and to dot not at all.
  std::string work = path + ".XXXXXX";
  const int out = ::mkstemp(work.data());
  if (out < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out, 0666 & ~mask);
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(out);
    ::unlink(work.c_str());
    return false;
  }
  const std::string type = "-T" + format;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(out, 1);
    ::execlp("dot", "dot", type.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(out);
  // dot may end early; its exit status tells, not a signal to this program.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  if (pid > 0) WriteAllTo(input[1], graph);
  ::close(input[1]);
  ::sigaction(SIGPIPE, &before, nullptr);
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const bool ran = pid > 0 && WIFEXITED(status);
  if (!ran || WEXITSTATUS(status) != 0) {
    ::unlink(work.c_str());
    if (pid < 0) {
      error = std::string("fork: ") + std::strerror(errno);
    } else if (ran && WEXITSTATUS(status) == 127) {
      error = "Graphviz's dot was not found on the PATH (Debian: apt install graphviz); --graph writes the DOT text "
              "without it";
    } else {
      error = "dot failed to draw the graph";
    }
    return false;
  }
  if (::rename(work.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    ::unlink(work.c_str());
    return false;
  }
  return true;
}

}  // namespace skarrow

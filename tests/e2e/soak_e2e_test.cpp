// Many nodes playing at once for a long while: each copy of the real door on
// a pseudo-terminal of its own (the caller's line, as a BBS runs a door),
// each with a scripted caller who plays game after game with keys at random,
// all sharing one score file. A preloaded watcher keeps every list that was
// put in place as the score file, so the test can tell that each game that
// ended went into the file exactly once: the lists form one chain, each the
// one before with at most the game's own entry added. Also: no door crashes,
// resident memory stays flat, and the figures of each node are reported.
//
// The suite runs a short form; bench/soak.sh runs the long one (250 copies
// for ten minutes on the bundled catacombs).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTitleMark = "Enter the catacombs";
constexpr const char* kTableMark = "Skarrowpit High Scores";
constexpr const char* kRefusedMark = "network-locked for too long";
// Keys a caller presses in a room: the eight directions in both key sets,
// now and then a bomb, a redraw or a pause. No Q (at the title it quits).
constexpr std::string_view kRoomKeys = "12346789uiojlm,.12346789uiojlm,.        rp";

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// A field of /proc/<pid>/status in kB, -1 when it cannot be read.
long StatusKb(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// Processor time used so far, in milliseconds (the scheduler's own count, in
// nanoseconds, rather than the clock ticks of /proc/<pid>/stat).
double CpuMs(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns < 0 ? -1 : ns / 1e6;
}

int Count(const std::string& haystack, std::string_view needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

struct Figures {
  std::string name;
  int pid = -1;
  int games = 0;
  int refused = 0;
  double cpuMs = -1;
  long rssStartKb = -1;  // at the title, before the first game
  long rssWarmKb = -1;   // once the first game has ended
  long rssEndKb = -1;    // at the end, before quitting
  long peakKb = -1;      // VmHWM at the end
  int exitCode = -2;
  std::string fault;  // what went wrong in the scripted play, if anything
};

// One node: the door on its own pty and the caller who plays it.
class SoakNode {
 public:
  SoakNode(int index, const std::string& dir, const std::vector<std::string>& env, unsigned seed) : random_(seed) {
    char name[32];
    std::snprintf(name, sizeof name, "Soak%03d", index);
    figures_.name = name;
    session_ =
        std::make_unique<PtySession>(SKARROW_BINARY, std::vector<std::string>{"CMDLINE", name, "1", "38400", "30"}, dir,
                                     PtySession::Console::Utf8, env);
    figures_.pid = session_->Pid();
  }

  // Plays until `end`, then quits; fills in the figures.
  void Run(Clock::time_point end) {
    PtySession& s = *session_;
    if (!s.WaitForText(kTitleMark, 20000)) {
      figures_.fault = "no title: " + s.ScreenText();
      return;
    }
    figures_.rssStartKb = StatusKb(figures_.pid, "VmRSS");
    std::string lastScreen;
    Clock::time_point still = Clock::now();
    while (Clock::now() < end) {
      s.Pump(static_cast<int>(40 + random_() % 160));
      if (figures_.rssWarmKb < 0 && s.Output().find(kTableMark) != std::string::npos) {
        figures_.rssWarmKb = StatusKb(figures_.pid, "VmRSS");
      }
      const std::string screen = s.ScreenText();
      if (screen != lastScreen) {
        lastScreen = screen;
        still = Clock::now();
      }
      if (!Act(screen, false, Clock::now() - still > std::chrono::seconds(2))) {
        figures_.fault = "the door ended while playing";
        break;
      }
    }
    figures_.rssEndKb = StatusKb(figures_.pid, "VmRSS");
    figures_.peakKb = StatusKb(figures_.pid, "VmHWM");
    figures_.cpuMs = CpuMs(figures_.pid);
    // Leave: quit the game if one is on, then quit at the title.
    // Each key waits a moment for its answer: a second Z would answer the
    // quit question the first one asked.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    int code = -1;
    Clock::time_point actedAt{};
    while (Clock::now() < giveUp) {
      code = s.WaitExit(100);
      if (code != -1) break;
      if (Clock::now() - actedAt < std::chrono::milliseconds(700)) continue;
      const std::string screen = s.ScreenText();
      Act(screen, true, true);
      actedAt = Clock::now();
    }
    figures_.exitCode = code;
    figures_.games = Count(s.Output(), kTableMark);
    figures_.refused = Count(s.Output(), kRefusedMark);
  }

  Figures& figures() { return figures_; }

 private:
  // One look at the screen and what the caller does about it. `leaving`: on
  // the way out. `stuck`: the screen has not changed for a while (a text
  // screen or a box waiting for a key). False once the door has gone.
  bool Act(const std::string& screen, bool leaving, bool stuck) {
    PtySession& s = *session_;
    if (s.WaitExit(0) != -1) return false;
    if (screen.find("Press a key to continue") != std::string::npos) {
      s.Send(" ");
    } else if (screen.find("Quit Skarrowpit (Y/N)?") != std::string::npos) {
      s.Send(leaving ? "y" : "n");
    } else if (screen.find(kTitleMark) != std::string::npos) {
      if (leaving) {
        s.Send("q");
      } else {
        s.Send(random_() % 10 == 0 ? "i" : " ");
      }
    } else if (screen.find(kTableMark) != std::string::npos || screen.find("*SCREEEECH*") != std::string::npos ||
               screen.find("*CRUNCH*") != std::string::npos) {
      // The end of a 'pede or of the game: its box goes by itself.
    } else if (s.Row(0).find("Room:") != std::string::npos) {
      if (leaving) {
        s.Send("z");
      } else if (Clock::now() >= nextKey_) {
        // At a person's pace: the room takes one key a tick, and keys
        // typed faster would only pile up.
        s.Send(std::string(1, kRoomKeys[random_() % kRoomKeys.size()]));
        nextKey_ = Clock::now() + std::chrono::milliseconds(300 + random_() % 600);
      }
    } else if (stuck) {
      s.Send(" ");
    }
    return true;
  }

  std::mt19937 random_;
  Clock::time_point nextKey_{};
  Figures figures_;
  std::unique_ptr<PtySession> session_;
};

struct Entry {
  long score;
  std::string text;
  bool operator==(const Entry& o) const { return score == o.score && text == o.text; }
};

std::vector<Entry> ParseEntries(const std::string& content) {
  std::vector<Entry> list;
  std::istringstream in(content);
  std::string score;
  std::string text;
  while (std::getline(in, score) && std::getline(in, text)) {
    if (!score.empty() && score.back() == '\r') score.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    list.push_back({std::atol(score.c_str()), text});
  }
  return list;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fault of list `cur`, placed by the node of caller `name`, as an update
// of `prev`; empty when it is one.
std::string UpdateFault(const std::vector<Entry>& prev, const std::vector<Entry>& cur, const std::string& name) {
  // The update reads at most 99 entries; a new one at 99 makes 100.
  std::vector<Entry> base(prev.begin(),
                          prev.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(prev.size(), 99)));
  std::size_t at = 0;
  while (at < base.size() && at < cur.size() && base[at] == cur[at]) ++at;
  if (at == base.size() && cur.size() == base.size()) return "";  // the game did not enter
  if (at >= cur.size()) return "entries lost";
  const Entry& added = cur[at];
  if (added.text.compare(0, name.size() + 5, name + " who ") != 0) return "entry of someone else: " + added.text;
  if ((at > 0 && base[at - 1].score < added.score) || (at < base.size() && added.score <= base[at].score)) {
    return "entry out of place: " + added.text;
  }
  std::vector<Entry> expected = base;
  expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), added);
  expected.resize(at == 98 ? 100 : 99);
  return expected == cur ? "" : "not the list before with the entry added";
}

TEST(Soak, NodesPlayingAtOnceKeepEveryGameAndTheirMemory) {
  const int copies = EnvOr("SKARROW_SOAK_COPIES", 8);
  const int seconds = EnvOr("SKARROW_SOAK_SECONDS", 20);
  const std::string maps = EnvOr("SKARROW_SOAK_MAPS", std::string("small"));
  const std::string report = EnvOr("SKARROW_SOAK_REPORT", std::string());
  // The long form's ptys and their descriptors.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  ScratchDir root("Soak");
  const std::string dir = root.path() + "/door";
  const std::string keep = root.path() + "/lists";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(keep);
  if (maps == "bundled") {
    for (const auto& file : std::filesystem::directory_iterator(std::string(SKARROW_SOURCE_DIR) + "/data")) {
      std::filesystem::copy_file(file.path(), dir + "/" + file.path().filename().string());
    }
  } else {
    // Small rooms, so that games end within seconds: walls close by, food.
    root.Write("door/PEDETITL.TXT", "SOAK TITLE\r\n[Space]  Enter the catacombs\r\n");
    root.Write("door/PEDEINS1.TXT", "HOW TO PLAY\r\n");
    root.Write("door/PEDEINS2.TXT", "HOW TO PLAY, PAGE TWO\r\n");
    root.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
    root.Write("door/MAP1.TXT",
               "@START DIR=E FREQ=2 DMIN=5 DMAX=30\r\n"
               "@DOOR CHAR=1 DEST=2 SCORE=5\r\n"
               "################\r\n"
               "#              #\r\n"
               "#  S           1\r\n"
               "#              #\r\n"
               "################\r\n");
    root.Write("door/MAP2.TXT",
               "@START DIR=W FREQ=2 DMIN=5 DMAX=30\r\n"
               "@DOOR CHAR=0 DEST=0 SCORE=5\r\n"
               "++++++++++++\r\n"
               "+          +\r\n"
               "0        S +\r\n"
               "+          +\r\n"
               "++++++++++++\r\n");
  }
  const std::vector<std::string> env = FsWatchEnv(root.path(), {"SKARROW_FS_KEEP=" + keep});

  const unsigned seed = static_cast<unsigned>(EnvOr("SKARROW_SOAK_SEED", static_cast<int>(::getpid())));
  SCOPED_TRACE("SKARROW_SOAK_SEED=" + std::to_string(seed));
  std::vector<std::unique_ptr<SoakNode>> nodes;
  // Started one after another from this thread, so no door inherits another
  // one's pty while it is being set up.
  for (int i = 0; i < copies; ++i)
    nodes.push_back(std::make_unique<SoakNode>(i, dir, env, seed + static_cast<unsigned>(i)));
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (auto& node : nodes) threads.emplace_back([&node, end] { node->Run(end); });
  for (std::thread& t : threads) t.join();

  std::map<int, std::string> nameOf;
  std::map<int, int> gamesOf;
  int totalGames = 0;
  int totalRefused = 0;
  for (auto& node : nodes) {
    const Figures& f = node->figures();
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.fault, "");
    EXPECT_EQ(f.exitCode, 0) << "the door must end through its exit routine";
    nameOf[f.pid] = f.name;
    gamesOf[f.pid] = f.games - f.refused;
    totalGames += f.games;
    totalRefused += f.refused;
  }
  EXPECT_EQ(totalRefused, 0) << "games refused by the lock";
  EXPECT_GT(totalGames, 0) << "no game ended";

  // The lists the score file held, in the order they were placed.
  std::vector<std::string> lists;
  for (const auto& file : std::filesystem::directory_iterator(keep)) lists.push_back(file.path().string());
  std::sort(lists.begin(), lists.end());
  std::map<int, int> placedBy;
  std::vector<Entry> previous;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const std::string content = ReadFile(lists[i]);
    const std::vector<Entry> list = ParseEntries(content);
    const int pid = std::atoi(lists[i].substr(lists[i].rfind('-') + 1).c_str());
    if (i == 0) {
      // The fresh list, from the node that created the file.
      EXPECT_EQ(list.size(), 100u);
      EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](const Entry& e) {
        return e == Entry{0, "no one whatsoever"};
      }));
    } else {
      ++placedBy[pid];
      const std::string fault = UpdateFault(previous, list, nameOf[pid]);
      EXPECT_EQ(fault, "") << "list " << i << " placed by " << nameOf[pid];
    }
    previous = list;
  }
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(ReadFile(dir + "/pedescor.dat"), ReadFile(lists.back())) << "the file holds the last list placed";
  for (const auto& [pid, games] : gamesOf) {
    EXPECT_EQ(placedBy[pid], games) << nameOf[pid] << ": every game that ended is one update of the file";
  }

  // Memory: flat once the first game has ended.
  std::vector<double> cpu;
  std::vector<long> growth;
  std::ostringstream table;
  table << "node\tpid\tgames\tcpu_ms\trss_start_kb\trss_warm_kb\trss_end_kb\tpeak_kb\n";
  for (auto& node : nodes) {
    const Figures& f = node->figures();
    table << f.name << '\t' << f.pid << '\t' << f.games << '\t' << static_cast<long>(f.cpuMs) << '\t' << f.rssStartKb
          << '\t' << f.rssWarmKb << '\t' << f.rssEndKb << '\t' << f.peakKb << '\n';
    cpu.push_back(f.cpuMs);
    if (f.rssWarmKb > 0) {
      growth.push_back(f.rssEndKb - f.rssWarmKb);
      EXPECT_LE(f.rssEndKb - f.rssWarmKb, EnvOr("SKARROW_SOAK_RSS_SLACK_KB", 1024))
          << f.name << ": resident memory grew after the first game";
    }
  }
  if (!report.empty()) std::ofstream(report) << table.str();
  if (copies <= 16) std::printf("%s", table.str().c_str());
  std::sort(cpu.begin(), cpu.end());
  std::sort(growth.begin(), growth.end());
  std::printf(
      "soak: %d copies x %d s (%s maps): %d games, %zu lists placed, %d refused\n"
      "  cpu per node: min %.1f ms, median %.1f ms, max %.1f ms (%.3f%% of a core at most)\n"
      "  rss growth after the first game: min %ld kB, max %ld kB\n",
      copies, seconds, maps.c_str(), totalGames, lists.size() - 1, totalRefused, cpu.front(), cpu[cpu.size() / 2],
      cpu.back(), 100.0 * cpu.back() / (seconds * 1000.0), growth.empty() ? 0L : growth.front(),
      growth.empty() ? 0L : growth.back());
}

}  // namespace
}  // namespace skarrow

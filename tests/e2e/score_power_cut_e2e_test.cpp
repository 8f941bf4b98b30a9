// The score file through a power cut at any moment of an update. The real
// door plays games while a preloaded watcher (support/preload/fs_shim.cpp)
// logs every operation on the files of its folder; a model of the disk then
// replays the log and looks at every state the disk could be found in, were
// the power cut after any operation:
//  - a file's data is on the disk only once it was fsynced; until then any
//    part of what was written since (in 512-byte sectors) may be missing,
//  - changes of names (create, rename, link, unlink) reach the disk in the
//    order they were made (a journal), each folder's at the latest when the
//    folder is fsynced.
// In every such state the score file must hold a whole list: the one an
// update last told its game was saved, or one placed after it; before the
// first save also none, an empty file or the first list. In a door folder
// of a league, the league's journal must hold every game told saved, each
// on a whole line.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "league/league_format.h"
#include "league/league_member.h"
#include "support/pty_harness.h"
#include "support/score_list.h"

namespace skarrow {
namespace {

constexpr std::size_t kSector = 512;
constexpr const char* kTitle = "POWER CUT TITLE";

struct Event {
  std::string op;
  std::vector<std::string> fields;
  int pid = 0;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  if (hex == "-") return out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<Event> ReadLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<Event> events;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Event e;
    words >> e.pid >> e.op;
    for (std::string w; words >> w;) e.fields.push_back(w);
    events.push_back(e);
  }
  return events;
}

std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Files and names as the disk model sees them.
class DiskModel {
 public:
  struct Options {
    bool honourFileSync = true;    // false: as if the program never fsynced a file
    bool honourFolderSync = true;  // false: as if it never fsynced a folder
  };
  explicit DiskModel(Options options) : options_(options) {}

  // Applies one logged operation; a fault (an operation the model does not
  // know) as text.
  std::string Apply(const Event& e) {
    const auto fd = [&](std::size_t i) { return std::make_pair(e.pid, std::stoi(e.fields[i])); };
    if (e.op == "open") {
      const std::string path = Unescape(e.fields[0]);
      const int flags = static_cast<int>(std::stoul(e.fields[1], nullptr, 16));
      if (std::stoi(e.fields[2]) < 0) return "";
      Handle h;
      h.path = path;
      if ((flags & O_DIRECTORY) != 0) {
        h.folder = true;
      } else {
        auto named = names_.find(path);
        if (named == names_.end()) {
          // A file that was there before the log began (a map) is of no
          // interest; one the program creates is.
          if ((flags & O_CREAT) == 0) {
            h.inode = -1;
          } else {
            h.inode = NewInode();
            names_[path] = h.inode;
            pending_.push_back({NameOp::Create, path, "", h.inode});
          }
        } else {
          h.inode = named->second;
        }
        if (h.inode >= 0 && (flags & O_TRUNC) != 0) Write(h.inode, 0, "", true);
        if (h.inode >= 0 && (flags & O_APPEND) != 0) h.offset = inodes_[h.inode].memory.size();
      }
      h.exclusive = (flags & O_ACCMODE) == O_RDWR;
      handles_[fd(2)] = h;
      return "";
    }
    if (e.op == "write" || e.op == "pwrite") {
      const bool positioned = e.op == "pwrite";
      const std::size_t resultAt = positioned ? 2 : 1;
      if (std::stol(e.fields[resultAt]) <= 0) return "";
      Handle& h = handles_.at(fd(0));
      if (h.inode < 0) return "a write to a file that was there before";
      const std::string data = FromHex(e.fields[resultAt + 1]);
      const std::size_t at = positioned ? std::stoul(e.fields[1]) : h.offset;
      Write(h.inode, at, data, false);
      if (!positioned) h.offset += data.size();
      return "";
    }
    if (e.op == "fsync" || e.op == "fdatasync") {
      const Handle& h = handles_.at(fd(0));
      if (h.folder) {
        if (options_.honourFolderSync) SyncFolder(h.path);
      } else if (h.inode >= 0 && options_.honourFileSync) {
        Inode& node = inodes_[h.inode];
        node.durable = node.memory;
        node.unsynced.clear();
      }
      return "";
    }
    if (e.op == "rename" || e.op == "link") {
      if (std::stoi(e.fields[2]) != 0) return "";
      const std::string from = Unescape(e.fields[0]);
      const std::string to = Unescape(e.fields[1]);
      auto named = names_.find(from);
      if (named == names_.end()) return "a rename of a file from before the log: " + from;
      const int inode = named->second;
      names_[to] = inode;
      if (e.op == "rename") names_.erase(from);
      pending_.push_back({e.op == "rename" ? NameOp::Rename : NameOp::Link, from, to, inode});
      if (to == scoreFile_) placed_.push_back(inodes_[inode].memory);
      return "";
    }
    if (e.op == "unlink") {
      if (std::stoi(e.fields[1]) != 0) return "";
      const std::string path = Unescape(e.fields[0]);
      names_.erase(path);
      pending_.push_back({NameOp::Unlink, path, "", -1});
      return "";
    }
    if (e.op == "close") {
      auto h = handles_.find(fd(0));
      if (h == handles_.end()) return "";
      // The update holds the score file open, locked, from before it reads
      // the list until after the new one is in place: closing it is where
      // the game is told it was saved.
      if (h->second.exclusive && h->second.path == scoreFile_ && placed_.size() > placedAtOpen_[fd(0)]) {
        saved_ = static_cast<int>(placed_.size()) - 1;
      }
      handles_.erase(h);
      return "";
    }
    if (e.op == "ftruncate") return "ftruncate is not modelled";
    if (e.op == "fsync-begin") return "";
    return "unmodelled operation " + e.op;
  }

  // Notes where an exclusive open of the score file began (placements after
  // it belong to that update).
  void Opened(const Event& e) {
    if (e.op == "open" && std::stoi(e.fields[2]) >= 0) {
      placedAtOpen_[std::make_pair(e.pid, std::stoi(e.fields[2]))] = placed_.size();
    }
  }

  // Every content the score file (or `path`) can have after a power cut now
  // (nullopt: no file of that name).
  std::set<std::optional<std::string>> CrashStates(const std::string& path = "") const {
    const std::string& file = path.empty() ? scoreFile_ : path;
    std::set<std::optional<std::string>> states;
    std::map<std::string, int> names = durableNames_;
    for (std::size_t applied = 0;; ++applied) {
      auto named = names.find(file);
      if (named == names.end()) {
        states.insert(std::nullopt);
      } else {
        for (const std::string& content : Contents(inodes_.at(named->second))) states.insert(content);
      }
      if (applied == pending_.size()) break;
      ApplyName(names, pending_[applied]);
    }
    return states;
  }

  // What the file may hold after a power cut now.
  bool Allowed(const std::optional<std::string>& state, std::string& why) const {
    if (saved_ < 0) {
      // Nothing saved yet: no file, or (a link to a file not there yet is
      // created empty first) an empty one, or a list placed already.
      if (!state || state->empty()) return true;
      if (std::find(placed_.begin(), placed_.end(), *state) != placed_.end()) return true;
      why = "before any save: a content never placed (" + std::to_string(state->size()) + " bytes)";
      return false;
    }
    if (!state) {
      why = "no score file after a save";
      return false;
    }
    for (std::size_t i = static_cast<std::size_t>(saved_); i < placed_.size(); ++i) {
      if (placed_[i] == *state) return true;
    }
    const std::string fault = WholeListFault(*state);
    why = fault.empty() ? "an older list than the one saved last (" + std::to_string(saved_ + 1) + " saved)"
                        : "not a whole list: " + fault;
    return false;
  }

  void SetScoreFile(const std::string& path) { scoreFile_ = path; }
  const std::vector<std::string>& Placed() const { return placed_; }
  int Saved() const { return saved_; }

 private:
  struct Inode {
    std::string memory;
    std::string durable;
    // Each write since the last fsync: the content before it and the data
    // written at which offset.
    struct Change {
      std::string before;
      std::size_t at;
      std::string data;
    };
    std::vector<Change> unsynced;
  };
  struct Handle {
    std::string path;
    int inode = -1;
    bool folder = false;
    bool exclusive = false;
    std::size_t offset = 0;
  };
  enum class NameOp { Create, Rename, Link, Unlink };
  struct PendingName {
    NameOp op;
    std::string a;
    std::string b;
    int inode;
  };

  int NewInode() {
    inodes_.emplace_back();
    return static_cast<int>(inodes_.size()) - 1;
  }

  void Write(int inode, std::size_t at, const std::string& data, bool truncate) {
    Inode& node = inodes_[static_cast<std::size_t>(inode)];
    node.unsynced.push_back({node.memory, at, data});
    if (truncate) node.memory.clear();
    if (node.memory.size() < at + data.size()) node.memory.resize(at + data.size(), '\0');
    node.memory.replace(at, data.size(), data);
  }

  // The durable content, then each write since the last fsync reaching the
  // disk up to any of its sectors.
  static std::vector<std::string> Contents(const Inode& node) {
    std::vector<std::string> out{node.durable};
    for (const Inode::Change& c : node.unsynced) {
      for (std::size_t n = 0; n <= c.data.size();
           n = n == c.data.size() ? n + 1 : std::min(n + kSector, c.data.size())) {
        std::string content = c.before;
        if (content.size() < c.at + n) content.resize(c.at + n, '\0');
        content.replace(c.at, n, c.data.substr(0, n));
        out.push_back(content);
      }
    }
    return out;
  }

  static void ApplyName(std::map<std::string, int>& names, const PendingName& p) {
    switch (p.op) {
      case NameOp::Create:
        names[p.a] = p.inode;
        break;
      case NameOp::Rename:
        if (names.count(p.a) != 0) {
          names[p.b] = names[p.a];
          names.erase(p.a);
        } else {
          names[p.b] = p.inode;  // the create has not reached the disk, the rename has
        }
        break;
      case NameOp::Link:
        names[p.b] = p.inode;
        break;
      case NameOp::Unlink:
        names.erase(p.a);
        break;
    }
  }

  // The folder's changes of names reach the disk, and with them all that came
  // before them (the journal keeps its order).
  void SyncFolder(const std::string& folder) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (Parent(pending_[i].a) == folder || (!pending_[i].b.empty() && Parent(pending_[i].b) == folder)) last = i + 1;
    }
    for (std::size_t i = 0; i < last; ++i) ApplyName(durableNames_, pending_[i]);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(last));
  }

  Options options_;
  std::string scoreFile_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_;
  std::map<std::string, int> durableNames_;
  std::vector<PendingName> pending_;
  std::map<std::pair<int, int>, Handle> handles_;
  std::map<std::pair<int, int>, std::size_t> placedAtOpen_;
  std::vector<std::string> placed_;
  int saved_ = -1;
};

struct Verdict {
  int crashPoints = 0;
  int statesChecked = 0;
  std::vector<std::string> faults;
  std::vector<std::string> journalFaults;  // those of the league's journal alone
};

// Replays the log through the model and judges every crash state.
Verdict Judge(const std::vector<Event>& events, const std::string& scoreFile, DiskModel::Options options,
              const std::string& journalFile = "") {
  DiskModel model(options);
  model.SetScoreFile(scoreFile);
  Verdict v;
  for (std::size_t i = 0; i <= events.size(); ++i) {
    if (i > 0) {
      const Event& e = events[i - 1];
      const std::string fault = model.Apply(e);
      if (!fault.empty()) v.faults.push_back("event " + std::to_string(i) + ": " + fault);
      if (e.op == "open" && Unescape(e.fields[0]) == scoreFile) model.Opened(e);
    }
    ++v.crashPoints;
    for (const auto& state : model.CrashStates()) {
      ++v.statesChecked;
      std::string why;
      if (!model.Allowed(state, why) && v.faults.size() < 5) {
        v.faults.push_back("power cut after event " + std::to_string(i) + " (" +
                           (i > 0 ? events[i - 1].op : std::string("start")) + "): " + why);
      }
    }
    if (journalFile.empty() || model.Saved() < 1) continue;
    // Every game told saved is on a whole line of the journal; only a line
    // after them may be torn.
    for (const auto& state : model.CrashStates(journalFile)) {
      ++v.statesChecked;
      JournalContent journal;
      std::string why;
      std::string fault;
      if (!state) {
        fault = "no journal after a save";
      } else if (!ParseJournal(*state, journal, why)) {
        fault = "the journal's head is not whole: " + why;
      } else if (static_cast<int>(journal.games.size()) < model.Saved()) {
        fault = std::to_string(journal.games.size()) + " games in the journal, " + std::to_string(model.Saved()) +
                " told saved";
      } else if (journal.damagedLines > 1) {
        fault = "more than one torn line in the journal";
      }
      if (!fault.empty() && v.journalFaults.size() < 5) {
        const std::string where = "power cut after event " + std::to_string(i) + " (" +
                                  (i > 0 ? events[i - 1].op : std::string("start")) + "): ";
        v.journalFaults.push_back(where + fault);
        if (v.faults.size() < 5) v.faults.push_back(where + fault);
      }
    }
  }
  return v;
}

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// Plays `games` games, each an escape through the first room's door, as the
// caller `name` at the door's own console, then quits.
void PlayEscapes(const std::string& dir, const std::string& name, int games, const std::vector<std::string>& env) {
  PtySession door(SKARROW_BINARY, {"CMDLINE", name, "0", "0", "30"}, dir, PtySession::Console::Utf8, env);
  ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
  for (int game = 0; game < games; ++game) {
    door.Send(" ");
    ASSERT_TRUE(door.WaitForText("Press a key to continue..", 15000)) << door.ScreenText();
    door.Send(" ");
    for (int n = 0; n < 100 && door.ScreenText().find("Press a key to continue") != std::string::npos; ++n) {
      door.Pump(50);
    }
    ASSERT_TRUE(door.WaitForText(kTitle)) << door.ScreenText();
  }
  door.Send("q");
  ASSERT_EQ(door.WaitExit(5000), 0);
}

// Plays the games of the power-cut test with the score file in the door's
// folder or (`linked`) behind a symbolic link to a list in another folder,
// and judges every power cut.
void PowerCutRun(bool linked, bool league = false) {
  const int runs = EnvOr("SKARROW_POWER_CUT_RUNS", 2);
  const int gamesPerRun = EnvOr("SKARROW_POWER_CUT_GAMES", 2);
  ScratchDir root(std::string("PowerCut") + (linked ? "Linked" : "Plain") + (league ? "League" : ""));
  const std::string dir = root.path() + "/door";
  root.Write("door/PEDETITL.TXT", std::string(kTitle) + "\r\n");
  root.Write("door/PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  root.Write("door/MAP1.TXT",
             "@START DIR=E\r\n"
             "@DOOR CHAR=0 DEST=0\r\n"
             "#####\r\n"
             "#S0 #\r\n"
             "#####\r\n");
  std::string journalFile;
  if (league) {
    MemberSettings settings;
    settings.league = "Power Cut League";
    settings.board = "CUT";
    root.Write(std::string("door/") + kLeagueSettingsFile, MemberSettingsText(settings));
    journalFile = dir + "/" + kLeagueJournalFile;
  }
  std::string scoreFile = dir + "/pedescor.dat";
  if (linked) {
    std::filesystem::create_directories(root.path() + "/shared");
    std::filesystem::create_symlink("../shared/pedescor.dat", scoreFile);
    scoreFile = root.path() + "/shared/pedescor.dat";
  }
  const std::string log = root.path() + "/fs.log";
  const std::vector<std::string> env = FsWatchEnv(root.path(), {"SKARROW_FS_LOG=" + log});
  for (int run = 0; run < runs; ++run) {
    ASSERT_NO_FATAL_FAILURE(PlayEscapes(dir, "Cut " + std::to_string(run), gamesPerRun, env));
  }
  const std::vector<Event> events = ReadLog(log);

  const Verdict v = Judge(events, scoreFile, {}, journalFile);
  for (const std::string& fault : v.faults) ADD_FAILURE() << fault;

  // What the door placed: the fresh list, then one list per game, each a
  // whole list with the game's entry, and the last one is the file's.
  DiskModel replay({});
  replay.SetScoreFile(scoreFile);
  for (const Event& e : events) {
    replay.Apply(e);
    if (e.op == "open" && Unescape(e.fields[0]) == scoreFile) replay.Opened(e);
  }
  const std::vector<std::string>& placed = replay.Placed();
  ASSERT_EQ(placed.size(), static_cast<std::size_t>(runs * gamesPerRun + 1));
  EXPECT_EQ(replay.Saved(), runs * gamesPerRun);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE("list " + std::to_string(i));
    EXPECT_EQ(WholeListFault(placed[i]), "");
    if (i == 0) continue;
    const int run = static_cast<int>(i - 1) / gamesPerRun;
    const int ofRun = static_cast<int>(i - 1) % gamesPerRun + 1;
    const std::string entry = "\r\nCut " + std::to_string(run) + " who escaped from room 1\r\n";
    int count = 0;
    for (std::size_t at = placed[i].find(entry); at != std::string::npos; at = placed[i].find(entry, at + 1)) ++count;
    // Equal scores: once the list is full of them, a new one does not enter.
    if (i <= 98) {
      EXPECT_EQ(count, ofRun);
    }
  }
  std::ifstream in(scoreFile, std::ios::binary);
  const std::string final((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(final, placed.back());

  if (league) {
    JournalContent journal;
    std::string why;
    ASSERT_TRUE(ParseJournal(root.Read(std::string("door/") + kLeagueJournalFile), journal, why)) << why;
    EXPECT_EQ(static_cast<int>(journal.games.size()), runs * gamesPerRun);
  }

  // The model finds what a missing fsync would cost: without the file's, a
  // name can reach the disk before the list it names; without the folder's,
  // a game told it was saved can be lost.
  DiskModel::Options noFileSync;
  noFileSync.honourFileSync = false;
  const Verdict withoutFileSync = Judge(events, scoreFile, noFileSync, journalFile);
  ASSERT_FALSE(withoutFileSync.faults.empty()) << "the model must catch a missing file fsync";
  DiskModel::Options noFolderSync;
  noFolderSync.honourFolderSync = false;
  const Verdict withoutFolderSync = Judge(events, scoreFile, noFolderSync, journalFile);
  ASSERT_FALSE(withoutFolderSync.faults.empty()) << "the model must catch a missing folder fsync";
  if (league) {
    // Without the journal's own fsync a game the list shows can be missing
    // from the league, and the model sees it.
    ASSERT_FALSE(withoutFileSync.journalFaults.empty()) << "the model must catch a journal left unsynced";
    std::printf("  without the journal's fsync: %s\n", withoutFileSync.journalFaults[0].c_str());
  }

  std::printf(
      "power cut, %s: %d games, %d crash points, %d disk states checked\n"
      "  without the file's fsync: %s\n  without the folder's fsync: %s\n",
      linked ? "list behind a link" : "list in the door's folder", runs * gamesPerRun, v.crashPoints, v.statesChecked,
      withoutFileSync.faults[0].c_str(), withoutFolderSync.faults[0].c_str());
  ::testing::Test::RecordProperty("crash_points", v.crashPoints);
  ::testing::Test::RecordProperty("states_checked", v.statesChecked);
}

TEST(ScorePowerCut, EveryMomentOfAnUpdateLeavesTheSavedListOrALaterOne) { PowerCutRun(false); }

TEST(ScorePowerCut, AListBehindALinkIsSyncedInItsOwnFolder) { PowerCutRun(true); }

TEST(ScorePowerCut, AGameTheListShowsIsInTheLeaguesJournalAfterAnyPowerCut) { PowerCutRun(false, true); }

}  // namespace
}  // namespace skarrow

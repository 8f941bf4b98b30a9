#pragma once

// A league of real programs for the tests: the hub's folder and its own
// binkd, member boards (door folders) that joined with their kits, each with
// its own address and port, the sysop's tool run as a sysop runs it, and the
// door's own score update entering games. Every binkd here is the test's
// child with its own config; the package's service (port 24554, /etc/binkd)
// is never used.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/door.h"
#include "league/league_format.h"
#include "platform/posix/posix_platform.h"
#include "scores/scores.h"
#include "support/child_process.h"
#include "support/door_setup.h"
#include "support/pty_harness.h"

namespace skarrow::leaguetest {

inline const char* kBinkd = "/usr/sbin/binkd";

struct RunResult {
  int code = -1;
  std::string output;  // standard output and error
};

// Runs a program to its end (at most `timeoutMs`), its output captured.
inline RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     int timeoutMs = 120000) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  RunResult result;
  int status = 0;
  for (int waited = 0;; waited += 5) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (waited > timeoutMs) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(5000);
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline int FreePort(const std::string& host) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// `host` and a port that is free on it now, as the tool's --listen takes them.
inline std::string FreeAddress(const std::string& host) { return host + ":" + std::to_string(FreePort(host)); }

// Why a league of real programs cannot run here; "" when it can.
inline std::string WhyNoLeague() {
#ifndef SKARROW_LEAGUE
  return "skarrow-league is not built (libsqlite3-dev, libssl-dev)";
#else
  if (!std::filesystem::exists(kBinkd)) return "apt-get install binkd";
  return "";
#endif
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The real platform without a console: a box gets its key at once.
class QuietPlatform : public PosixPlatform {
 public:
  void WriteLocal(std::string_view) override {}
  bool LocalKeyWaiting() override { return true; }
  uint8_t ReadLocalKey() override { return ' '; }
};

// The door's own end of a game, in the door folder `dir`: the score update
// with the league's journal. Runs in a child of its own, as a node would.
inline bool EndGamesAt(const std::string& dir, const std::vector<std::pair<std::string, uint16_t>>& games) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(3);
    QuietPlatform platform;
    Door door{platform};
    door.caller.doorMode = kDoorSys;
    door.caller.node = 1;
    StartClock(door);
    for (const auto& [name, score] : games) {
      door.caller.name = name;
      door.game.score = score;
      door.game.room = 0;
      door.game.highestRoom = 2;
      UpdateScores(door);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The games of a journal, a table file or a table body, by id.
inline std::vector<LeagueGame> JournalGames(const std::string& path) {
  JournalContent journal;
  std::string why;
  std::vector<LeagueGame> games;
  if (!ParseJournal(ReadWholeFile(path), journal, why)) return games;
  for (auto& [number, game] : journal.games) games.push_back(game);
  return games;
}

inline bool ReadTable(const std::string& path, LeagueTable& table) {
  std::string text = ReadWholeFile(path);
  std::string why;
  SignedText signedText;
  if (text.find("\nsignature ") != std::string::npos) {
    if (!SplitSigned(text, signedText, why)) return false;
    text = std::string(signedText.body);
  }
  return ParseTableBody(text, table, why);
}

inline std::multiset<std::string> Ids(const std::vector<LeagueGame>& games) {
  std::multiset<std::string> ids;
  for (const LeagueGame& g : games) ids.insert(g.id);
  return ids;
}

class LeagueNet {
 public:
  struct Board {
    std::string name;
    std::string address;
    std::string door;
    std::string Path(const std::string& file) const { return door + "/league/" + file; }
  };

  explicit LeagueNet(const std::string& name, std::vector<std::string> prefix = {})
      : root_(name), prefix_(std::move(prefix)) {}
  ~LeagueNet() { StopHub(); }

  const std::string& Root() const { return root_.path(); }
  std::string Hub(const std::string& file = "") const { return root_.path() + "/hub" + (file.empty() ? "" : "/" + file); }

  // The tool, run as the sysop runs it, with `prefix` in front (ip netns exec).
  RunResult Tool(std::vector<std::string> args, std::vector<std::string> prefix = {}) {
    std::vector<std::string> argv = prefix.empty() ? prefix_ : prefix;
    argv.push_back(SKARROW_LEAGUE);
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv, env_);
  }
  void SetEnvironment(std::vector<std::string> env) { env_ = std::move(env); }
  // What a board's event is run under: ip netns exec <its host>.
  void SetBoardPrefix(const std::string& board, std::vector<std::string> prefix) {
    boardPrefix_[board] = std::move(prefix);
  }

  void InitHub(const std::string& listen) {
    hubListen_ = listen;
    const RunResult r = Tool({"init-hub", "--dir", Hub(), "--league", "Test League", "--address", "1:1/1", "--listen",
                              listen});
    ASSERT_EQ(r.code, 0) << r.output;
  }

  // A member board: added at the hub, its kit taken to a door folder of its
  // own (with the bundled-free minimal files a door needs for its scores).
  Board& AddBoard(const std::string& name, int number, const std::string& listen = "") {
    Board board{name, "1:1/" + std::to_string(number + 1), root_.path() + "/" + name};
    std::filesystem::create_directories(board.door);
    const std::string kit = root_.path() + "/" + name + ".kit";
    RunResult r = Tool({"add-member", "--dir", Hub(), "--board", name, "--address", board.address, "--kit", kit});
    EXPECT_EQ(r.code, 0) << r.output;
    std::vector<std::string> join = {"join", "--kit", kit, "--door", board.door, "--binkd", kBinkd};
    if (!listen.empty()) {
      join.push_back("--listen");
      join.push_back(listen);
    }
    r = Tool(join);
    EXPECT_EQ(r.code, 0) << r.output;
    std::filesystem::remove(kit);
    boards_.push_back(board);
    return boards_.back();
  }
  Board& At(const std::string& name) {
    for (Board& b : boards_) {
      if (b.name == name) return b;
    }
    ADD_FAILURE() << "no board " << name;
    return boards_.front();
  }
  std::deque<Board>& Boards() { return boards_; }

  void StartHub(std::vector<std::string> prefix = {}) {
    StopHub();
    std::vector<std::string> argv = prefix.empty() ? prefix_ : prefix;
    argv.insert(argv.end(), {kBinkd, "-C", "-q", Hub("binkd.conf")});
    ChildProcess::Options options;
    options.workdir = Hub();
    const std::string program = argv[0];
    const std::size_t listening = ListenLines();
    hub_ = std::make_unique<ChildProcess>(program, std::vector<std::string>(argv.begin() + 1, argv.end()), options);
    // binkd writes its pid file before it binds its port; it is listening
    // once its log says so (a loaded machine may take a while after a
    // restart, while the last hub's port is still being let go).
    for (int i = 0; i < 1000 && ListenLines() == listening; ++i) ::usleep(10000);
    EXPECT_GT(ListenLines(), listening) << "the hub's binkd never listened:\n" << ReadWholeFile(Hub("binkd.log"));
  }
  // How many times the hub's binkd has logged that it listens.
  std::size_t ListenLines() {
    const std::string log = ReadWholeFile(Hub("binkd.log"));
    std::size_t count = 0;
    for (std::size_t at = log.find("servmgr listen on"); at != std::string::npos;
         at = log.find("servmgr listen on", at + 1)) {
      ++count;
    }
    return count;
  }
  void StopHub() {
    if (hub_) hub_->Stop();
    hub_.reset();
    std::filesystem::remove(Hub("binkd.pid"));
  }

  int Merge() {
    const RunResult r = Tool({"merge", "--dir", Hub()});
    lastOutput_ = r.output;
    return r.code;
  }
  const std::string& LastOutput() const { return lastOutput_; }

  // The games of the ledger's current season, as the hub's table of them.
  std::multiset<std::string> LedgerIds() {
    const RunResult r = Run({"sqlite3", Hub("ledger.db"), "SELECT id FROM games"});
    std::multiset<std::string> ids;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.insert(line);
    }
    return ids;
  }
  std::string LedgerValue(const std::string& sql) {
    std::string out = Run({"sqlite3", Hub("ledger.db"), sql}).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::multiset<std::string> TableIds(const std::string& board) {
    LeagueTable table;
    if (!ReadTable(At(board).Path("table.dat"), table)) return {};
    return Ids(table.entries);
  }
  std::multiset<std::string> JournalIds(const std::string& board) { return Ids(JournalGames(At(board).Path("games.jnl"))); }
  std::multiset<std::string> AllJournalIds() {
    std::multiset<std::string> all;
    for (const Board& b : boards_) {
      for (const std::string& id : Ids(JournalGames(b.Path("games.jnl")))) all.insert(id);
    }
    return all;
  }

  // Runs the board's daily event; its exit code (0 sent, 2 poll failed).
  int DailyEvent(const std::string& board, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"event", "--door", At(board).door};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto prefix = boardPrefix_.find(board);
    const RunResult r = Tool(args, prefix == boardPrefix_.end() ? std::vector<std::string>{} : prefix->second);
    lastOutput_ = r.output;
    return r.code;
  }

 private:
  ScratchDir root_;
  std::vector<std::string> prefix_;
  std::vector<std::string> env_;
  std::map<std::string, std::vector<std::string>> boardPrefix_;
  std::string hubListen_;
  std::deque<Board> boards_;
  std::unique_ptr<ChildProcess> hub_;
  std::string lastOutput_;
};

}  // namespace skarrow::leaguetest

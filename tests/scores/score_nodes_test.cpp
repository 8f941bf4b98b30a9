// Many copies of the program updating one score file on real disk at once,
// as the nodes of a BBS do, and copies killed in the middle of an update.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/door.h"
#include "platform/posix/posix_platform.h"
#include "scores/score_test_support.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "text/format.h"

namespace skarrow {
namespace {

constexpr int kNodes = 32;
// Waits between lock attempts are cut by this factor: the copies keep the
// same pattern of six attempts, and the test keeps within seconds.
constexpr int kWaitDivisor = 20;
constexpr const char* kLockedBox = "network-locked for too long";

using Clock = std::chrono::steady_clock;

// A file opened with the exclusive share that tells, when it is closed, how
// long its lock was held.
class TimedFile : public InputFile {
 public:
  TimedFile(std::unique_ptr<InputFile> file, int64_t& longestUs)
      : file_(std::move(file)), longestUs_(longestUs), opened_(Clock::now()) {}
  ~TimedFile() override {
    file_.reset();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - opened_).count();
    longestUs_ = std::max(longestUs_, us);
  }
  int Get() override { return file_->Get(); }

 private:
  std::unique_ptr<InputFile> file_;
  int64_t& longestUs_;
  Clock::time_point opened_;
};

// The real platform with the console replaced: the sysop "presses a key"
// at once (so a box never waits), the local screen is kept for inspection,
// every open is counted, the update's lock is timed and the waits are
// shorter.
class NodePlatform : public PosixPlatform {
 public:
  explicit NodePlatform(int waitDivisor = kWaitDivisor, int slowDiskMs = 0)
      : waitDivisor_(waitDivisor), slowDiskMs_(slowDiskMs) {}
  std::string screen;
  int held = 0;
  int64_t longestHoldUs = 0;
  void WriteLocal(std::string_view bytes) override { screen.append(bytes); }
  bool LocalKeyWaiting() override { return true; }
  uint8_t ReadLocalKey() override { return ' '; }
  void SleepMs(int milliseconds) override { PosixPlatform::SleepMs(milliseconds / waitDivisor_); }
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override {
    OpenStatus status = PosixPlatform::OpenRead(name, share, file, error);
    if (status == OpenStatus::Held) ++held;
    if (status == OpenStatus::Ok && share == Share::Exclusive) {
      file = std::make_unique<TimedFile>(std::move(file), longestHoldUs);
    }
    return status;
  }
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content, int& error) override {
    OpenStatus status = PosixPlatform::CreateIfMissing(name, content, error);
    if (status == OpenStatus::Held) ++held;
    return status;
  }
  // A slow disk (or a slow build) makes each replacement, done under the
  // lock, take this much longer.
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override {
    if (slowDiskMs_ > 0) ::usleep(static_cast<useconds_t>(slowDiskMs_) * 1000);
    return PosixPlatform::ReplaceFile(name, content, error);
  }

 private:
  int waitDivisor_;
  int slowDiskMs_;
};

struct Outcome {
  int node;
  int round;
  unsigned score;
  int position;
  int held;
  bool box;
  int64_t holdUs;  // how long the update held the lock
};

std::string EntryText(int node, int round) { return Format("n%d r%d who died in room 1", node, round); }

uint16_t NodeScore(std::mt19937& random) { return static_cast<uint16_t>(1 + random() % 65535); }

// What a node plays: rounds `first` to `first + rounds - 1` (endless when
// `rounds` is 0). A `rising` score grows with the round, so nearly every game
// enters the list and stays a while before better ones push it out.
struct NodeWork {
  int first = 0;
  int rounds = 0;
  bool rising = false;
  int totalRounds = 1;  // with `rising`: the rounds of the whole run
  int waitDivisor = kWaitDivisor;
  int slowDiskMs = 0;
  int startFd = -1;  // when set: the first game waits for a byte from it
  // When set: every game waits for a byte from goFd, or its end of file; the
  // node closes goWriteFd, the other end, which it inherited.
  int goFd = -1;
  int goWriteFd = -1;
};

uint16_t RisingScore(std::mt19937& random, int round, int totalRounds) {
  const int step = 60000 / std::max(totalRounds, 1);
  return static_cast<uint16_t>(1 + round * step + static_cast<int>(random() % static_cast<unsigned>(step)));
}

// The body of one node: the games of `work`, each outcome as a line on
// `out`. Never returns.
[[noreturn]] void RunNode(const std::string& dir, int node, const NodeWork& work, unsigned seed, int out) {
  // A node never outlives the test, even one that stopped on a failure.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, 0);
  if (::chdir(dir.c_str()) != 0) ::_exit(3);
  std::mt19937 random(seed);
  NodePlatform platform(work.waitDivisor, work.slowDiskMs);
  Door door{platform};
  door.caller.doorMode = kDoorSys;
  char token;
  if (work.startFd >= 0 && ::read(work.startFd, &token, 1) != 1) ::_exit(5);
  if (work.goWriteFd >= 0) ::close(work.goWriteFd);
  for (int round = work.first; work.rounds == 0 || round < work.first + work.rounds; ++round) {
    if (work.goFd >= 0 && ::read(work.goFd, &token, 1) < 0) ::_exit(5);
    StartClock(door);
    door.caller.name = Format("n%d r%d", node, round);
    door.game.score = work.rising ? RisingScore(random, round, work.totalRounds) : NodeScore(random);
    door.game.room = 1;
    door.game.highestRoom = 1;
    platform.held = 0;
    platform.longestHoldUs = 0;
    platform.screen.clear();
    int position = UpdateScores(door);
    std::string line = Format("%d %d %u %d %d %d %lld\n", node, round, unsigned{door.game.score}, position,
                              platform.held, platform.screen.find(kLockedBox) != std::string::npos ? 1 : 0,
                              static_cast<long long>(platform.longestHoldUs));
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(4);
    ::usleep(static_cast<useconds_t>(random() % 3000));
  }
  ::_exit(0);
}

class ScoreNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = std::string(SKARROW_BUILD_DIR) + "/scratch-nodes-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  pid_t Spawn(int node, int rounds, unsigned seed, int out) { return Spawn(node, NodeWork{0, rounds}, seed, out); }
  pid_t Spawn(int node, const NodeWork& work, unsigned seed, int out) {
    pid_t pid = ::fork();
    if (pid == 0) RunNode(dir_, node, work, seed, out);
    return pid;
  }

  std::string ScoreFile() const {
    std::ifstream in(dir_ + "/pedescor.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A whole list as an update leaves it: 99 or 100 entries of CR LF lines,
  // best first, each a fresh entry or one a node wrote, none twice. Returns
  // a description of the first fault, empty when there is none.
  static std::string CheckWhole(const std::string& content, std::vector<ScoreEntry>& list) {
    list = ParseList(content);
    if (content.size() < 2 || content.substr(content.size() - 2) != "\r\n") return "not ended by CR LF";
    std::size_t lf = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    std::size_t crlf = 0;
    for (std::size_t i = content.find("\r\n"); i != std::string::npos; i = content.find("\r\n", i + 1)) ++crlf;
    if (lf != crlf) return "a line without CR LF";
    if (list.size() != 99 && list.size() != 100) return "holds " + std::to_string(list.size()) + " entries";
    std::set<std::string> texts;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0 && list[i].score > list[i - 1].score) return "out of order at " + std::to_string(i + 1);
      const std::string& t = list[i].text;
      if (t == "no one whatsoever") {
        if (list[i].score != 0) return "a fresh entry with a score";
        continue;
      }
      int node = -1;
      int round = -1;
      if (std::sscanf(t.c_str(), "n%d r%d", &node, &round) != 2 || t != EntryText(node, round)) {
        return "a strange text: " + t;
      }
      if (!texts.insert(t).second) return "twice: " + t;
    }
    return "";
  }

  // Takes what the nodes have written so far, without waiting, so a full
  // pipe never stops them.
  static void Drain(int in, std::string& all) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  }
  static int OpenPipe(int fds[2]) {
    int result = ::pipe(fds);
    if (result == 0) ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return result;
  }
  // The outcome lines the nodes wrote.
  static std::vector<Outcome> Outcomes(const std::string& all) {
    std::vector<Outcome> outcomes;
    std::istringstream lines(all);
    Outcome o{};
    int box = 0;
    while (lines >> o.node >> o.round >> o.score >> o.position >> o.held >> box >> o.holdUs) {
      o.box = box != 0;
      outcomes.push_back(o);
    }
    return outcomes;
  }

  // No lock outlives a killed node: one more game enters at once.
  void ExpectNoLockLeft() {
    int fds[2];
    ASSERT_EQ(OpenPipe(fds), 0);
    pid_t last = Spawn(999999, 1, 1, fds[1]);
    ::close(fds[1]);
    int status = 0;
    ::waitpid(last, &status, 0);
    std::string written;
    Drain(fds[0], written);
    ::close(fds[0]);
    std::vector<Outcome> final = Outcomes(written);
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0].held, 0);
    std::vector<ScoreEntry> list;
    ASSERT_EQ(CheckWhole(ScoreFile(), list), "");
  }

  static int EnvOr(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
  }

  std::string dir_;
};

// Nodes that finish their games at the same moment find the lock held by
// one another; on a slow disk each update holds it for a while. Every one of
// them still gets its game entered within its six attempts: the attempts of
// the nodes that collided must not keep colliding.
TEST_F(ScoreNodes, NodesFinishingAtOnceAreAllEntered) {
  int pipeFds[2];
  ASSERT_EQ(OpenPipe(pipeFds), 0);
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> pids;
  for (int node = 0; node < kNodes; ++node) {
    NodeWork work{0, 1};
    work.slowDiskMs = 5;
    work.startFd = gate[0];
    pids.push_back(Spawn(node, work, static_cast<unsigned>(node), pipeFds[1]));
  }
  ::close(pipeFds[1]);
  ::close(gate[0]);
  ::usleep(200000);  // all of them wait at the gate
  const std::string tokens(static_cast<std::size_t>(kNodes), 'x');
  ASSERT_EQ(::write(gate[1], tokens.data(), tokens.size()), static_cast<ssize_t>(tokens.size()));
  ::close(gate[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string written;
  Drain(pipeFds[0], written);
  ::close(pipeFds[0]);
  std::vector<Outcome> outcomes = Outcomes(written);
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kNodes));
  int mostHeld = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(EntryText(o.node, o.round));
    EXPECT_FALSE(o.box);
    EXPECT_GE(o.position, 1);
    mostHeld = std::max(mostHeld, o.held);
  }
  std::vector<ScoreEntry> list;
  ASSERT_EQ(CheckWhole(ScoreFile(), list), "");
  std::printf("%d nodes at once: at most %d attempts found the lock held\n", kNodes, mostHeld);
}

// Each epoch starts without a file, so the nodes also race to create it, and
// holds 32 x 3 games: every game that was not refused must then be in the
// list, exactly once, with its score.
TEST_F(ScoreNodes, ThirtyTwoNodesLoseNoEntry) {
  constexpr int kRounds = 3;
  const auto start = std::chrono::steady_clock::now();
  int refusedTotal = 0;
  int watched = 0;
  for (int epoch = 0; epoch < 6; ++epoch) {
    SCOPED_TRACE(epoch);
    std::filesystem::remove(dir_ + "/pedescor.dat");
    int pipeFds[2];
    ASSERT_EQ(OpenPipe(pipeFds), 0);
    std::string written;
    std::vector<pid_t> pids;
    for (int node = 0; node < kNodes; ++node) {
      pids.push_back(Spawn(node, kRounds, static_cast<unsigned>(epoch * 1000 + node), pipeFds[1]));
    }
    ::close(pipeFds[1]);

    // Watch the file while the nodes work: whenever it is there, it is whole.
    int running = kNodes;
    while (running > 0) {
      Drain(pipeFds[0], written);
      std::string content = ScoreFile();
      std::vector<ScoreEntry> list;
      if (!content.empty()) {
        ASSERT_EQ(CheckWhole(content, list), "");
        ++watched;
      }
      int status = 0;
      while (running > 0 && ::waitpid(-1, &status, WNOHANG) > 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        --running;
      }
    }
    Drain(pipeFds[0], written);
    ::close(pipeFds[0]);
    std::vector<Outcome> outcomes = Outcomes(written);
    ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kNodes * kRounds));

    std::vector<ScoreEntry> list;
    ASSERT_EQ(CheckWhole(ScoreFile(), list), "");
    std::map<std::string, unsigned> inFile;
    for (const ScoreEntry& e : list) {
      if (e.text != "no one whatsoever") inFile[e.text] = e.score;
    }
    std::size_t entered = 0;
    for (const Outcome& o : outcomes) {
      SCOPED_TRACE(EntryText(o.node, o.round));
      EXPECT_LE(o.held, 6);                 // never more than six tries
      EXPECT_EQ(o.box, o.held == 6);        // refused only after the sixth
      if (o.box) {
        EXPECT_EQ(o.position, 0);
        EXPECT_EQ(inFile.count(EntryText(o.node, o.round)), 0u);
        ++refusedTotal;
        continue;
      }
      ++entered;
      EXPECT_GE(o.position, 1);
      EXPECT_LE(o.position, 99);
      auto it = inFile.find(EntryText(o.node, o.round));
      ASSERT_NE(it, inFile.end());
      EXPECT_EQ(it->second, o.score);
    }
    EXPECT_EQ(inFile.size(), entered);
  }
  EXPECT_GT(watched, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("6 epochs of %d nodes x %d games: %d refused by the lock, %.1f s\n", kNodes, kRounds, refusedTotal,
              seconds);
}

// Nodes update without end and are killed at random moments; the file must
// stay a whole list all the while, and a later update must still work.
TEST_F(ScoreNodes, KilledNodesLeaveAWholeList) {
  std::mt19937 random(12345);
  int pipeFds[2];
  ASSERT_EQ(OpenPipe(pipeFds), 0);
  std::string written;
  std::vector<pid_t> live;
  // The endless nodes are ended however the test leaves.
  struct Reaper {
    std::vector<pid_t>& pids;
    ~Reaper() {
      for (pid_t pid : pids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{live};
  for (int node = 0; node < kNodes; ++node) live.push_back(Spawn(node, 0, static_cast<unsigned>(node), pipeFds[1]));

  int kills = 0;
  int spawned = kNodes;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    ::usleep(static_cast<useconds_t>(random() % 5000));
    std::size_t victim = random() % live.size();
    ::kill(live[victim], SIGKILL);
    ::waitpid(live[victim], nullptr, 0);
    ++kills;
    live[victim] = Spawn(spawned, 0, static_cast<unsigned>(spawned), pipeFds[1]);
    ++spawned;
    Drain(pipeFds[0], written);
    std::string content = ScoreFile();
    std::vector<ScoreEntry> list;
    if (!content.empty()) {
      ASSERT_EQ(CheckWhole(content, list), "") << "after " << kills << " kills";
    }
  }
  for (pid_t pid : live) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  live.clear();
  ::close(pipeFds[1]);
  Drain(pipeFds[0], written);
  ::close(pipeFds[0]);
  std::vector<Outcome> outcomes = Outcomes(written);

  std::vector<ScoreEntry> list;
  ASSERT_EQ(CheckWhole(ScoreFile(), list), "");
  EXPECT_GT(outcomes.size(), 100u);  // the nodes did get work done

  ExpectNoLockLeft();
  std::printf("%d nodes killed, %zu games finished\n", kills, outcomes.size());
}

// Many nodes update one score file at once while others are killed with
// SIGKILL at random moments; a fresh node takes up the games of each one
// killed. Whenever it is read, the file is a whole list that follows from the
// one read before (entries leave it only at the bottom), and no game that a
// node was told was entered is missing unless better games pushed it out.
// Reports the longest time an update held the lock. The short form runs here;
// bench/score_nodes.sh sets the sizes of the long one (64 nodes x 100 rounds,
// 1000 kills, the real two-second waits) through the environment.
TEST_F(ScoreNodes, NodesKilledAtRandomLoseNoEnteredGame) {
  const int nodes = EnvOr("SKARROW_SCORE_NODES", 32);
  const int rounds = EnvOr("SKARROW_SCORE_ROUNDS", 40);
  const int targetKills = EnvOr("SKARROW_SCORE_KILLS", 200);
  const int divisor = EnvOr("SKARROW_SCORE_WAIT_DIVISOR", kWaitDivisor);
  const int64_t total = int64_t{nodes} * rounds;
  const auto began = Clock::now();
  std::mt19937 random(static_cast<unsigned>(EnvOr("SKARROW_SCORE_SEED", 4242)));
  int pipeFds[2];
  ASSERT_EQ(OpenPipe(pipeFds), 0);

  struct Slot {
    pid_t pid = -1;
    int reported = 0;  // games of this slot that were reported
  };
  std::vector<Slot> slots(static_cast<std::size_t>(nodes));
  struct Reaper {
    std::vector<Slot>& slots;
    ~Reaper() {
      for (Slot& slot : slots) {
        if (slot.pid > 0) {
          ::kill(slot.pid, SIGKILL);
          ::waitpid(slot.pid, nullptr, 0);
        }
      }
    }
  } reaper{slots};
  // The nodes start each game on a byte from the test, so they cannot run
  // ahead of the kills however loaded the machine is: while fewer games are
  // reported than the next kill waits for (and a node's worth more), the pipe
  // holds a byte for each node. Once every kill is made it is closed and the
  // nodes go freely.
  int goFds[2];
  ASSERT_EQ(::pipe(goFds), 0);
  ::fcntl(goFds[1], F_SETFL, O_NONBLOCK);
  int kills = 0;
  std::map<int, std::size_t> slotOf;  // node number -> slot
  int nextNode = 0;
  auto start = [&](std::size_t slot) {
    const int node = nextNode++;
    slotOf[node] = slot;
    NodeWork work{slots[slot].reported, rounds - slots[slot].reported, true, rounds, divisor};
    work.goFd = goFds[0];
    work.goWriteFd = goFds[1];
    slots[slot].pid = Spawn(node, work, static_cast<unsigned>(random()), pipeFds[1]);
  };
  for (std::size_t slot = 0; slot < slots.size(); ++slot) start(slot);

  std::string pending;
  std::vector<Outcome> outcomes;
  auto take = [&] {
    Drain(pipeFds[0], pending);
    const std::size_t end = pending.rfind('\n');
    if (end == std::string::npos) return;
    for (const Outcome& o : Outcomes(pending.substr(0, end + 1))) {
      outcomes.push_back(o);
      ++slots[slotOf.at(o.node)].reported;
    }
    pending.erase(0, end + 1);
  };

  // The games told they were entered, as long as the list may still hold them.
  std::map<std::string, uint16_t> entered;
  std::size_t enteredSeen = 0;
  std::vector<ScoreEntry> previous;
  int looks = 0;
  std::string fault;
  auto look = [&] {
    for (; enteredSeen < outcomes.size(); ++enteredSeen) {
      const Outcome& o = outcomes[enteredSeen];
      if (o.position > 0) entered[EntryText(o.node, o.round)] = static_cast<uint16_t>(o.score);
    }
    const std::string content = ScoreFile();
    if (content.empty()) return;  // not created yet
    std::vector<ScoreEntry> list;
    fault = CheckWhole(content, list);
    if (!fault.empty()) return;
    ++looks;
    const uint16_t floor = list[98].score;
    std::set<std::string> texts;
    for (const ScoreEntry& e : list) texts.insert(e.text);
    for (const ScoreEntry& e : previous) {
      if (e.score > floor && texts.count(e.text) == 0) fault = "an entry left from the middle: " + e.text;
    }
    for (auto it = entered.begin(); it != entered.end();) {
      if (it->second > floor && texts.count(it->first) == 0) fault = "an entered game is lost: " + it->first;
      // Below the 99th score a game has been pushed out for good.
      it = it->second < floor ? entered.erase(it) : std::next(it);
    }
    previous = std::move(list);
  };

  const auto letGo = [&] {
    if (goFds[1] < 0) return;
    if (kills >= targetKills) {
      ::close(goFds[1]);
      goFds[1] = -1;
      return;
    }
    const int64_t due = int64_t{kills} * total * 9 / (int64_t{targetKills} * 10);  // games the next kill waits for
    int unread = 0;
    ::ioctl(goFds[0], FIONREAD, &unread);
    if (static_cast<int64_t>(outcomes.size()) >= due + nodes || unread >= nodes) return;
    const std::string bytes(static_cast<std::size_t>(nodes - unread), 'g');
    if (::write(goFds[1], bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "the nodes' pipe";
  };

  int running = nodes;
  letGo();
  while (running > 0 && fault.empty()) {
    take();
    look();
    letGo();
    for (Slot& slot : slots) {
      int status = 0;
      if (slot.pid > 0 && ::waitpid(slot.pid, &status, WNOHANG) == slot.pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        slot.pid = -1;
        --running;
      }
    }
    // Kills keep pace with the games, all of them done by the time 90 % of
    // the games are, so a watcher that fell behind has time to catch up.
    const auto killDue = [&] {
      return kills < targetKills &&
             int64_t{kills} * total * 9 < int64_t{targetKills} * static_cast<int64_t>(outcomes.size() + 1) * 10;
    };
    if (!killDue()) ::usleep(static_cast<useconds_t>(random() % 1000));
    while (killDue() && running > 0) {
      std::vector<std::size_t> candidates;
      for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (slots[slot].pid > 0) candidates.push_back(slot);
      }
      const std::size_t victim = candidates[random() % candidates.size()];
      ::usleep(static_cast<useconds_t>(random() % 500));
      ::kill(slots[victim].pid, SIGKILL);
      int status = 0;
      ::waitpid(slots[victim].pid, &status, 0);
      slots[victim].pid = -1;
      if (WIFSIGNALED(status)) ++kills;  // not one that had just finished
      take();
      look();
      letGo();
      if (slots[victim].reported < rounds) {
        start(victim);
      } else {
        --running;
      }
    }
  }
  ASSERT_EQ(fault, "") << "after " << kills << " kills and " << outcomes.size() << " games";
  if (goFds[1] >= 0) ::close(goFds[1]);
  ::close(goFds[0]);
  ::close(pipeFds[1]);
  take();
  ::close(pipeFds[0]);
  look();
  ASSERT_EQ(fault, "");
  ASSERT_EQ(static_cast<int64_t>(outcomes.size()), total);
  EXPECT_EQ(kills, targetKills);

  std::vector<int64_t> holds;
  int refused = 0;
  int mostHeld = 0;
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(EntryText(o.node, o.round));
    EXPECT_LE(o.held, 6);
    EXPECT_EQ(o.box, o.held == 6);
    if (o.box) {
      EXPECT_EQ(o.position, 0);
      ++refused;
    } else {
      holds.push_back(o.holdUs);
    }
    mostHeld = std::max(mostHeld, o.held);
  }
  ExpectNoLockLeft();
  std::sort(holds.begin(), holds.end());
  const auto at = [&](double share) { return holds.empty() ? 0 : holds[static_cast<std::size_t>(share * static_cast<double>(holds.size() - 1))]; };
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  std::printf("%d nodes x %d games, %d killed: %d refused by the lock, at most %d tries held; %d looks at the file\n",
              nodes, rounds, kills, refused, mostHeld, looks);
  std::printf("lock held by an update: median %.2f ms, 99%% %.2f ms, longest %.2f ms; %.1f s in all\n",
              static_cast<double>(at(0.5)) / 1000, static_cast<double>(at(0.99)) / 1000,
              static_cast<double>(at(1.0)) / 1000, seconds);
  RecordProperty("longest_lock_hold_us", std::to_string(at(1.0)));
}

}  // namespace
}  // namespace skarrow

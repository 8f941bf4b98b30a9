// Many copies of the program updating one score file on real disk at once,
// as the nodes of a BBS do, and copies killed in the middle of an update.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/door.h"
#include "platform/posix/posix_platform.h"
#include "scores/score_test_support.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "terminal/output.h"

namespace skarrow {
namespace {

constexpr int kNodes = 32;
// Waits between lock attempts are cut by this factor: the copies keep the
// same pattern of six attempts, and the test keeps within seconds.
constexpr int kWaitDivisor = 20;
constexpr const char* kLockedBox = "network-locked for too long";

// The real platform with the console replaced: the sysop "presses a key"
// at once (so a box never waits), the local screen is kept for inspection,
// every open is counted and the waits are shorter.
class NodePlatform : public PosixPlatform {
 public:
  std::string screen;
  int held = 0;
  void WriteLocal(std::string_view bytes) override { screen.append(bytes); }
  bool LocalKeyWaiting() override { return true; }
  uint8_t ReadLocalKey() override { return ' '; }
  void SleepMs(int milliseconds) override { PosixPlatform::SleepMs(milliseconds / kWaitDivisor); }
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override {
    OpenStatus status = PosixPlatform::OpenRead(name, share, file, error);
    if (status == OpenStatus::Held) ++held;
    return status;
  }
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content, int& error) override {
    OpenStatus status = PosixPlatform::CreateIfMissing(name, content, error);
    if (status == OpenStatus::Held) ++held;
    return status;
  }
};

struct Outcome {
  int node;
  int round;
  unsigned score;
  int position;
  int held;
  bool box;
};

std::string EntryText(int node, int round) { return Format("n%d r%d who died in room 1", node, round); }

uint16_t NodeScore(std::mt19937& random) { return static_cast<uint16_t>(1 + random() % 65535); }

// The body of one node: `rounds` games (endless when 0), each outcome as a
// line on `out`. Never returns.
[[noreturn]] void RunNode(const std::string& dir, int node, int rounds, unsigned seed, int out) {
  // A node never outlives the test, even one that stopped on a failure.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, 0);
  if (::chdir(dir.c_str()) != 0) ::_exit(3);
  std::mt19937 random(seed);
  NodePlatform platform;
  Door door{platform};
  door.caller.doorMode = kDoorSys;
  for (int round = 0; rounds == 0 || round < rounds; ++round) {
    StartClock(door);
    door.caller.name = Format("n%d r%d", node, round);
    door.game.score = NodeScore(random);
    door.game.room = 1;
    door.game.highestRoom = 1;
    platform.held = 0;
    platform.screen.clear();
    int position = UpdateScores(door);
    std::string line = Format("%d %d %u %d %d %d\n", node, round, unsigned{door.game.score}, position, platform.held,
                              platform.screen.find(kLockedBox) != std::string::npos ? 1 : 0);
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

  pid_t Spawn(int node, int rounds, unsigned seed, int out) {
    pid_t pid = ::fork();
    if (pid == 0) RunNode(dir_, node, rounds, seed, out);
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
    while (lines >> o.node >> o.round >> o.score >> o.position >> o.held >> box) {
      o.box = box != 0;
      outcomes.push_back(o);
    }
    return outcomes;
  }

  std::string dir_;
};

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

  // No lock outlives a killed node: one more game enters at once.
  int pipe2[2];
  ASSERT_EQ(OpenPipe(pipe2), 0);
  pid_t last = Spawn(9999, 1, 1, pipe2[1]);
  ::close(pipe2[1]);
  int status = 0;
  ::waitpid(last, &status, 0);
  std::string lastWritten;
  Drain(pipe2[0], lastWritten);
  ::close(pipe2[0]);
  std::vector<Outcome> final = Outcomes(lastWritten);
  ASSERT_EQ(final.size(), 1u);
  EXPECT_EQ(final[0].held, 0);
  ASSERT_EQ(CheckWhole(ScoreFile(), list), "");
  std::printf("%d nodes killed, %zu games finished\n", kills, outcomes.size());
}

}  // namespace
}  // namespace skarrow

#include "platform/posix/node_monitor.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_harness.h"
#include "text/local_text.h"
#include "text/screen_model.h"

namespace skarrow {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A monitor's end of the node's socket, by hand.
class Client {
 public:
  explicit Client(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  // Sends all of `bytes`: while the socket is full it waits for the node to
  // read, up to 10 s at a time, so a large send is not cut off at the first
  // full buffer.
  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      pollfd room{fd_, POLLOUT, 0};
      if (n == 0 || errno != EAGAIN || ::poll(&room, 1, 10000) <= 0) return;
    }
  }
  // Takes what has arrived; true while the node keeps the connection.
  bool Read() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        inbox_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) closed_ = true;
      return !closed_;
    }
  }
  bool closed() const { return closed_; }
  void Close() {
    ::close(fd_);
    fd_ = -1;
  }
  std::string& inbox() { return inbox_; }
  // The answer line, once it is there.
  std::string Line() const { return inbox_.substr(0, inbox_.find('\n')); }
  // The frames after the answer line: each type with its payload.
  std::vector<std::pair<char, std::string>> Frames() const {
    std::vector<std::pair<char, std::string>> frames;
    std::string_view rest = inbox_;
    rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1));
    for (std::size_t n = FrameLength(rest); n > 0 && n <= rest.size(); n = FrameLength(rest)) {
      frames.emplace_back(rest[0], std::string(rest.substr(kFrameHeader, n - kFrameHeader)));
      rest.remove_prefix(n);
    }
    return frames;
  }
  std::string Screen() const {
    std::string bytes;
    for (const auto& [type, payload] : Frames()) {
      if (type == kFrameData) bytes += payload;
    }
    return bytes;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string inbox_;
};

// The text a terminal would show after `bytes`, row by row.
std::string ScreenText(const std::string& bytes) {
  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      AppendUtf8(line, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  vterm_free(vt);
  return text;
}

class NodeMonitorTest : public ::testing::Test {
 protected:
  NodeMonitorTest()
      : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
        monitor_([this] { return std::vector<MonitorField>{{"node", "3"}, {"caller", caller_}}; }) {}

  void SetUp() override {
    ASSERT_TRUE(monitor_.Listen(Folder())) << monitor_.Problem();
    folderFd_ = ::open(Folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~NodeMonitorTest() override {
    if (folderFd_ >= 0) ::close(folderFd_);
  }

  std::string Folder() const { return dir_.path() + "/.nodes"; }
  // The socket's path, and one that fits an address (the test's folder can
  // be a long way down).
  std::string Socket() const { return Folder() + "/" + NodeSocketName(::getpid()); }
  std::string Address() const { return SocketAddressPath(Folder(), folderFd_, NodeSocketName(::getpid())); }

  // Serves the monitors as the node's waits do, until `done` or `ms` pass.
  void Serve(const std::function<bool()>& done, int ms = 2000) {
    const int64_t due = NowMs() + ms;
    while (!done() && NowMs() < due) {
      pollfd fds[NodeMonitor::kPollSlots];
      const std::size_t count = monitor_.PollFds(fds, keys_.size() >= 1024);
      if (::poll(fds, count, 10) > 0) monitor_.Polled(fds, count, keys_);
      monitor_.Flush();
    }
  }
  // Connects and asks; serves until the answer line is there.
  void Ask(Client& client, const std::string& hello) {
    ASSERT_TRUE(client.connected());
    client.Send(hello);
    Serve([&] {
      client.Read();
      return client.inbox().find('\n') != std::string::npos || client.closed();
    });
  }
  void ServeFor(int ms) {
    Serve([] { return false; }, ms);
  }

  // What the monitors did since the last look, one word each: "attach",
  // "view", "take from=<pid>", "detach"; every one by this test's process.
  std::vector<std::string> Events() {
    std::vector<std::string> words;
    for (const MonitorEvent& e : monitor_.TakeEvents()) {
      EXPECT_EQ(e.pid, ::getpid());
      EXPECT_EQ(e.uid, ::geteuid());
      const char* word[] = {"attach", "view", "take", "detach"};
      std::string text = word[static_cast<int>(e.action)];
      if (e.action == MonitorAction::Take) text += " from=" + std::to_string(e.from);
      words.push_back(text);
    }
    return words;
  }

  ScratchDir dir_;
  int folderFd_ = -1;
  std::string caller_ = "J\x94rg";
  NodeMonitor monitor_;
  std::deque<uint8_t> keys_;
};

TEST_F(NodeMonitorTest, TheFolderAndSocketAreTheUsersAloneAndTheStatusAnswers) {
  struct stat folder {};
  ASSERT_EQ(::stat(Folder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  struct stat socket {};
  ASSERT_EQ(::stat(Socket().c_str(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0777, 0600u);

  Client client(Address());
  Ask(client, "SKARROW-MONITOR 1 status\n");
  EXPECT_EQ(client.inbox(), "SKARROW-NODE 1 STATUS\tnode=3\tcaller=J\\x94rg\n");
  Serve([&] { return !client.Read(); });
  EXPECT_TRUE(client.closed()) << "the node closes after its status";
  EXPECT_FALSE(monitor_.Watched());
  EXPECT_TRUE(Events().empty()) << "a question is no attach";

  monitor_.Close("bye");
  EXPECT_FALSE(std::filesystem::exists(Socket()));
}

TEST_F(NodeMonitorTest, AnAttachedMonitorSeesTheScreenAsItStandsThenEveryChangeAndTypesKeys) {
  monitor_.Mirror("\x1b[2J\x1b[3;5fBefore \xdb\xb1\n");
  monitor_.Mirror("\x1b[7m\x1b[25;1f Bar\x1b[0m");
  Client client(Address());
  Ask(client, "SKARROW-MONITOR 1 attach\n");
  EXPECT_EQ(client.Line(), "SKARROW-NODE 1 KEYS\tpid=" + std::to_string(::getpid()));
  EXPECT_TRUE(monitor_.Watched());
  EXPECT_EQ(monitor_.KeyboardHolder(), ::getpid());
  Serve([&] {
    client.Read();
    return !client.Frames().empty();
  });
  ScreenModel expected;
  expected.Feed("\x1b[2J\x1b[3;5fBefore \xe2\x96\x88\xe2\x96\x92\r\n\x1b[7m\x1b[25;1f Bar\x1b[0m");
  ASSERT_EQ(client.Frames().size(), 1u);
  EXPECT_EQ(client.Frames()[0].second, expected.Repaint());

  monitor_.Mirror("\x1b[4;1fAfter\n");
  monitor_.Flush();
  Serve([&] {
    client.Read();
    return client.Frames().size() == 2;
  });
  ASSERT_EQ(client.Frames().size(), 2u);
  EXPECT_EQ(client.Frames()[1], (std::pair<char, std::string>{kFrameData, "\x1b[4;1fAfter\r\n"}));
  EXPECT_EQ(ScreenText(client.Screen()).find("\n\n    Before \u2588\u2592\nAfter\n\n"), 0u) << ScreenText(client.Screen());

  // The sysop's keys are the local keyboard's, F1 included; Ctrl-] detaches.
  client.Send("a\x1bOP\r");
  Serve([&] { return keys_.size() == 4; });
  EXPECT_EQ(std::string(keys_.begin(), keys_.end()), std::string("a\0;\r", 4));
  client.Send("b\x1d" "c");
  Serve([&] { return !monitor_.Watched(); });
  EXPECT_FALSE(monitor_.Watched());
  EXPECT_EQ(keys_.size(), 5u) << "nothing after the detach key is a key";
  Serve([&] { return !client.Read(); });
  EXPECT_TRUE(client.closed());
  EXPECT_EQ(Events(), (std::vector<std::string>{"attach", "detach"}));
}

TEST_F(NodeMonitorTest, OneMonitorHoldsTheKeyboardOthersViewOrTakeIt) {
  Client first(Address());
  Ask(first, "SKARROW-MONITOR 1 attach\n");
  ASSERT_EQ(first.Line().substr(0, 20), "SKARROW-NODE 1 KEYS\t");

  Client second(Address());
  Ask(second, "SKARROW-MONITOR 1 attach\n");
  EXPECT_EQ(second.Line().find("SKARROW-NODE 1 HELD\tpid=" + std::to_string(::getpid()) + "\tuser="), 0u)
      << second.Line();

  Client viewer(Address());
  Ask(viewer, "SKARROW-MONITOR 1 view\n");
  EXPECT_EQ(viewer.Line().substr(0, 20), "SKARROW-NODE 1 VIEW\t");
  viewer.Send("x\x1bOS");
  ServeFor(100);
  EXPECT_TRUE(keys_.empty()) << "a viewer types nothing";

  Client taker(Address());
  Ask(taker, "SKARROW-MONITOR 1 take\n");
  EXPECT_EQ(taker.Line().substr(0, 20), "SKARROW-NODE 1 KEYS\t");
  Serve([&] { return !first.Read(); });
  ASSERT_TRUE(first.closed()) << "the one before is let go";
  ASSERT_FALSE(first.Frames().empty());
  EXPECT_EQ(first.Frames().back().first, kFrameNotice);
  EXPECT_EQ(first.Frames().back().second.find("The keyboard was taken over by skarrow-monitor pid "), 0u);
  taker.Send("k");
  Serve([&] { return !keys_.empty(); });
  EXPECT_EQ(std::string(keys_.begin(), keys_.end()), "k");
  EXPECT_TRUE(viewer.Read()) << "the viewer stays";
  // The one told the keyboard is held never watched; the one taken over
  // leaves as the taker comes.
  const std::string me = std::to_string(::getpid());
  EXPECT_EQ(Events(), (std::vector<std::string>{"attach", "view", "take from=" + me, "detach"}));
  viewer.Close();
  ServeFor(100);
  EXPECT_EQ(Events(), std::vector<std::string>{"detach"});
  // The node's end lets the others go without a word for the log.
  monitor_.Close("bye");
  EXPECT_TRUE(Events().empty());
}

TEST_F(NodeMonitorTest, RequestsThatAreNoneAreRefusedAndHalfOpenOnesStallNothing) {
  struct Case {
    const char* what;
    std::string hello;
    const char* why;
  } cases[] = {
      {"another version", "SKARROW-MONITOR 2 attach\n", "version 1"},
      {"garbage", "\x1b[A\x1b[B\x1bOP\xff\xfe\n", "that is no request of a monitor's"},
      {"a line without end", std::string(kMonitorLineLimit + 10, 'x'), "that is no request of a monitor's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(Address());
    Ask(client, c.hello);
    EXPECT_EQ(client.Line().find("SKARROW-NODE 1 REFUSED\twhy="), 0u) << client.Line();
    EXPECT_NE(client.Line().find(c.why), std::string::npos) << client.Line();
    Serve([&] { return !client.Read(); });
    EXPECT_TRUE(client.closed());
  }
  EXPECT_TRUE(keys_.empty());
  EXPECT_FALSE(monitor_.Watched());

  // Connections that say nothing, or vanish, while another watches.
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<Client>(Address()));
  Client half(Address());
  half.Send("SKARROW-MON");
  half.Close();
  Client watcher(Address());
  Ask(watcher, "SKARROW-MONITOR 1 view\n");
  EXPECT_EQ(watcher.Line().substr(0, 20), "SKARROW-NODE 1 VIEW\t");
  const int64_t start = NowMs();
  for (int i = 0; i < 100; ++i) {
    monitor_.Mirror("tick");
    pollfd fds[NodeMonitor::kPollSlots];
    const std::size_t count = monitor_.PollFds(fds, false);
    if (::poll(fds, count, 0) > 0) monitor_.Polled(fds, count, keys_);
    monitor_.Flush();
  }
  EXPECT_LT(NowMs() - start, 500) << "nothing waits for a silent monitor";
  Serve([&] {
    watcher.Read();
    return ScreenText(watcher.Screen()).find("ticktick") != std::string::npos;
  });
  EXPECT_NE(ScreenText(watcher.Screen()).find("ticktick"), std::string::npos);
}

// A monitor that sends nothing but escape sequences, a megabyte of them:
// the node takes them as keys in bounded bites, the queue never grows past
// its limit, and the node is never held.
TEST_F(NodeMonitorTest, AFloodOfEscapeSequencesIsTakenInBoundedBites) {
  Client client(Address());
  Ask(client, "SKARROW-MONITOR 1 attach\n");
  ASSERT_EQ(client.Line().substr(0, 20), "SKARROW-NODE 1 KEYS\t");
  std::string flood;
  while (flood.size() < (1 << 20)) flood += "\x1b[1;2A\x1b[99999999999999999999~\x1bO\x1b[[\x1b";
  const pid_t writer = ::fork();
  if (writer == 0) {
    client.Send(flood);
    ::_exit(0);
  }
  std::size_t taken = 0;
  int64_t longest = 0;
  const int64_t due = NowMs() + 20000;
  int status = 0;
  while (NowMs() < due) {
    pollfd fds[NodeMonitor::kPollSlots];
    const std::size_t count = monitor_.PollFds(fds, keys_.size() >= 1024);
    if (::poll(fds, count, 10) > 0) {
      const int64_t start = NowMs();
      monitor_.Polled(fds, count, keys_);
      longest = std::max(longest, NowMs() - start);
    }
    EXPECT_LE(keys_.size(), 1024u + 64u);
    taken += keys_.size();
    keys_.clear();  // the program takes its keys
    if (::waitpid(writer, &status, WNOHANG) == writer) break;
  }
  ServeFor(200);
  EXPECT_LT(longest, 100) << "ms one look took";
  EXPECT_GT(taken, 10000u);
  EXPECT_TRUE(monitor_.Watched());
}

// Keys sent in one go with the request are the keyboard's like any others:
// they wait in the socket while the queue is full, and none is lost. A NUL
// is two keys (0 and its scan code), which the queue has room for.
TEST_F(NodeMonitorTest, KeysRightBehindTheRequestWaitForRoomInTheQueue) {
  keys_.assign(1000, 'a');
  Client client(Address());
  ASSERT_TRUE(client.connected());
  std::string typed;
  std::string expected(1000, 'a');
  for (int i = 0; i < 1500; ++i) {
    typed += std::string("\0x", 2);
    expected += std::string("\0\x03x", 3);
  }
  client.Send("SKARROW-MONITOR 1 attach\n" + typed);
  ServeFor(300);
  EXPECT_GE(keys_.size(), 1024u);
  EXPECT_LE(keys_.size(), 1026u);
  std::string taken(keys_.begin(), keys_.end());
  keys_.clear();  // the program takes its keys
  Serve([&] {
    taken.append(keys_.begin(), keys_.end());
    keys_.clear();
    return taken.size() >= expected.size();
  });
  EXPECT_EQ(taken, expected);
  client.Read();
  EXPECT_EQ(client.Line().substr(0, 20), "SKARROW-NODE 1 KEYS\t");
}

// A monitor that stops reading: what waits for it stays bounded, and once
// it reads again it is given the whole screen afresh, so it ends up showing
// exactly what the local screen shows.
TEST_F(NodeMonitorTest, AMonitorThatFallsBehindIsGivenTheWholeScreenAgain) {
  Client client(Address());
  Ask(client, "SKARROW-MONITOR 1 view\n");
  std::string local;
  for (int i = 0; i < 20000; ++i) {
    const std::string bytes = "\x1b[" + std::to_string(i % 24 + 1) + ";" + std::to_string(i % 70 + 1) + "f" +
                              std::to_string(i) + " \xb0\xb1\xb2";
    local += LocalText(bytes, {true, true});
    monitor_.Mirror(bytes);
  }
  monitor_.Flush();
  Serve([&] {
    client.Read();
    return ScreenText(client.Screen()) == ScreenText(local);
  });
  EXPECT_EQ(ScreenText(client.Screen()), ScreenText(local));
  EXPECT_LT(client.Screen().size(), local.size() / 2) << "the backlog was cut, not sent whole";
}

// The folder's and the socket's modes keep a stranger out; opened up to
// everyone, the node itself still refuses a stranger's connection. (In a
// folder of /tmp, which every user can reach.)
TEST(NodeMonitorStrangerTest, OnlyTheNodesUserAndRootMayWatch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a stranger";
  char base[] = "/tmp/skarrow-stranger-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  ::chmod(base, 0755);
  const std::string folder = std::string(base) + "/.nodes";
  const std::string socket = folder + "/" + NodeSocketName(::getpid());
  NodeMonitor monitor([] { return std::vector<MonitorField>{{"node", "1"}}; });
  ASSERT_TRUE(monitor.Listen(folder)) << monitor.Problem();
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t stranger = ::fork();
  if (stranger == 0) {
    ::close(pipeFds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    Client client(socket);
    client.Send("SKARROW-MONITOR 1 attach\n");
    for (int i = 0; i < 200 && !client.closed(); ++i) {
      client.Read();
      ::usleep(10000);
    }
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], client.inbox().data(), client.inbox().size());
    ::_exit(client.closed() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::deque<uint8_t> keys;
  int status = -1;
  const int64_t due = NowMs() + 5000;
  while (::waitpid(stranger, &status, WNOHANG) != stranger && NowMs() < due) {
    pollfd fds[NodeMonitor::kPollSlots];
    const std::size_t count = monitor.PollFds(fds, false);
    if (::poll(fds, count, 10) > 0) monitor.Polled(fds, count, keys);
    monitor.Flush();
  }
  char answer[512] = {};
  const ssize_t n = ::read(pipeFds[0], answer, sizeof answer - 1);
  ::close(pipeFds[0]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stranger was not let go";
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(answer), "SKARROW-NODE 1 REFUSED\twhy=uid 65534 may not watch this node: only root may\n");
  EXPECT_FALSE(monitor.Watched());
  EXPECT_TRUE(keys.empty());
  monitor.Close("bye");
  std::filesystem::remove_all(base);
}

TEST(NodeMonitorFolderTest, AFolderThatCannotBeUsedIsExplained) {
  ScratchDir dir("NodeMonitorFolder");
  dir.Write("plain", "a file");
  // Folders that are there but are not the node's user's alone: nothing is
  // made in them.
  const std::string own = dir.path() + "/own";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(own.c_str(), (dir.path() + "/link").c_str()), 0);
  for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"open", 0777}, {"sticky", 01777}, {"group", 0770}}) {
    ASSERT_EQ(::mkdir((dir.path() + "/" + name).c_str(), 0700), 0);
    ASSERT_EQ(::chmod((dir.path() + "/" + name).c_str(), mode), 0);
  }
  struct Case {
    std::string folder;
    std::string problem;
  } cases[] = {
      {dir.path() + "/plain", dir.path() + "/plain: not a folder"},
      {dir.path() + "/plain/.nodes", dir.path() + "/plain/.nodes: Not a directory"},
      {dir.path() + "/missing/.nodes", dir.path() + "/missing/.nodes: No such file or directory"},
      {dir.path() + "/link", dir.path() + "/link: a symbolic link, not a folder"},
      {dir.path() + "/open", dir.path() + "/open: others can write in it (mode 0777)"},
      {dir.path() + "/sticky", dir.path() + "/sticky: others can write in it (mode 1777)"},
      {dir.path() + "/group", dir.path() + "/group: others can write in it (mode 0770)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
    EXPECT_FALSE(monitor.Listen(c.folder));
    EXPECT_EQ(monitor.Problem(), c.problem);
    EXPECT_FALSE(monitor.Listening());
    monitor.Mirror("still fine");
  }
  for (const char* name : {"own", "open", "sticky", "group"}) {
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/" + name)) << name;
  }
  if (::geteuid() == 0) {
    // Root's node in a folder of another user's.
    const std::string theirs = dir.path() + "/theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
    EXPECT_FALSE(monitor.Listen(theirs));
    EXPECT_EQ(monitor.Problem(), theirs + ": it belongs to nobody (uid 65534), not to root (uid 0)");
    EXPECT_TRUE(std::filesystem::is_empty(theirs));
  }
  if (::geteuid() != 0) {
    std::filesystem::create_directory(dir.path() + "/locked");
    ::chmod((dir.path() + "/locked").c_str(), 0500);
    NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
    EXPECT_FALSE(monitor.Listen(dir.path() + "/locked/.nodes"));
    EXPECT_EQ(monitor.Problem(), dir.path() + "/locked/.nodes: Permission denied");
    ::chmod((dir.path() + "/locked").c_str(), 0700);
  }
}

// Under the node's socket name a file or a link is never taken for a killed
// node's socket and removed, and a live listener of another process is
// named; both stay as they are.
TEST(NodeMonitorFolderTest, WhatIsNoDeadNodesSocketStaysUnderTheSocketsName) {
  ScratchDir dir("NodeMonitorName");
  const std::string folder = dir.path() + "/.nodes";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string name = NodeSocketName(::getpid());
  const std::string path = folder + "/" + name;
  struct Case {
    const char* what;
    std::function<void()> put;
    std::string problem;
  } cases[] = {
      {"a file", [&] { dir.Write(".nodes/" + name, "the sysop's notes"); },
       folder + ": " + name + " is there and is no socket; it is left as it is"},
      {"a link", [&] { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); },
       folder + ": " + name + " is there and is no socket; it is left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.put();
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
    EXPECT_FALSE(monitor.Listen(folder));
    EXPECT_EQ(monitor.Problem(), c.problem);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "it is still there";
    EXPECT_EQ(after.st_ino, before.st_ino);
    ::unlink(path.c_str());
  }

  // Another process listens under the node's name.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
    std::strncpy(address.sun_path, SocketAddressPath(folder, folderFd, name).c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) ::_exit(1);
    [[maybe_unused]] const ssize_t said = ::write(ready[1], "r", 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
  EXPECT_FALSE(monitor.Listen(folder));
  const std::string said = folder + ": " + name + " is served by another process (pid " + std::to_string(other) + ", ";
  EXPECT_EQ(monitor.Problem().substr(0, said.size()), said);
  EXPECT_NE(monitor.Problem().find(" (uid " + std::to_string(::geteuid()) + ")); it is left as it is"), std::string::npos)
      << monitor.Problem();
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  struct stat left {};
  EXPECT_EQ(::lstat(path.c_str(), &left), 0);
  EXPECT_TRUE(S_ISSOCK(left.st_mode));
}

// A node folder deep enough that its socket's path does not fit an
// address: the node binds through the folder's descriptor instead. A stale
// socket of the same process id is replaced.
TEST(NodeMonitorFolderTest, ALongPathAndAStaleSocketAreNoObstacle) {
  ScratchDir dir("NodeMonitorLongPath");
  std::string folder = dir.path();
  while (folder.size() < 150) folder += "/deeper-and-deeper";
  std::filesystem::create_directories(folder);
  folder += "/.nodes";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string name = NodeSocketName(::getpid());
  {
    // A socket file nobody listens on, as a killed node leaves it.
    const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketAddressPath(folder, dirFd, name);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    EXPECT_EQ(path.find("/proc/self/fd/"), 0u);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ::close(dirFd);
  }
  NodeMonitor monitor([] { return std::vector<MonitorField>{{"node", "9"}}; });
  ASSERT_TRUE(monitor.Listen(folder)) << monitor.Problem();
  const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
  Client client(SocketAddressPath(folder, dirFd, name));
  ASSERT_TRUE(client.connected());
  client.Send("SKARROW-MONITOR 1 status\n");
  std::deque<uint8_t> keys;
  const int64_t due = NowMs() + 2000;
  while (client.inbox().empty() && NowMs() < due) {
    pollfd fds[NodeMonitor::kPollSlots];
    const std::size_t count = monitor.PollFds(fds, false);
    if (::poll(fds, count, 10) > 0) monitor.Polled(fds, count, keys);
    monitor.Flush();
    client.Read();
  }
  EXPECT_EQ(client.inbox(), "SKARROW-NODE 1 STATUS\tnode=9\n");
  monitor.Close("bye");
  EXPECT_FALSE(std::filesystem::exists(folder + "/" + name));
  ::close(dirFd);
}

// Nodes of their own in another process each, as a super-server starts
// them: each makes its NodeMonitor in the shared folder and takes a number
// (or marks the number it was given), reports it, and holds it until it is
// killed.
class NumberedNodes {
 public:
  explicit NumberedNodes(std::string folder) : folder_(std::move(folder)) {
    EXPECT_EQ(::pipe2(gate_, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(results_, O_CLOEXEC), 0);
  }
  ~NumberedNodes() {
    KillAll();
    for (int fd : {gate_[0], gate_[1], results_[0], results_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  NumberedNodes(const NumberedNodes&) = delete;
  NumberedNodes& operator=(const NumberedNodes&) = delete;

  // A node that takes a number (`given` 0) or marks `given`; it starts once
  // Open() is called, or at once after it.
  void Start(int given = 0) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Nothing of the test's process goes on in the node (the gate's other
      // end, the test's own node's number): only the gate and the report.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != gate_[0] && fd != results_[1]) ::close(fd);
      }
      char go = 0;
      while (::read(gate_[0], &go, 1) < 0 && errno == EINTR) {
      }
      NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
      int number = -1;
      if (monitor.Listen(folder_)) {
        std::string why;
        if (given == 0) {
          number = monitor.TakeNumber(why).value_or(-1);
        } else {
          monitor.MarkNumber(given);
          number = given;
        }
      }
      const int report[2] = {static_cast<int>(::getpid()), number};
      if (::write(results_[1], report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(1);
      for (;;) ::pause();
    }
    pids_.push_back(pid);
  }
  // Lets every node that waits start at once.
  void Open() {
    ::close(gate_[1]);
    gate_[1] = -1;
  }
  // The next node's report: its pid and number (-1: none).
  std::pair<pid_t, int> Next() {
    pollfd fd{results_[0], POLLIN, 0};
    int report[2] = {0, -1};
    if (::poll(&fd, 1, 10000) == 1 && ::read(results_[0], report, sizeof report) == sizeof report) {
      return {report[0], report[1]};
    }
    ADD_FAILURE() << "a node did not report";
    return {0, -1};
  }
  void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
  }
  void KillAll() {
    while (!pids_.empty()) Kill(pids_.back());
  }

 private:
  std::string folder_;
  int gate_[2] = {-1, -1};
  int results_[2] = {-1, -1};
  std::vector<pid_t> pids_;
};

TEST(NodeNumbersTest, NodesStartingAtOnceTakeOneEachAndAKilledNodesNumberIsFreeAgain) {
  ScratchDir dir("NodeNumbers");
  const std::string folder = dir.path() + "/.nodes";
  NumberedNodes nodes(folder);
  constexpr int kAtOnce = 8;
  for (int i = 0; i < kAtOnce; ++i) nodes.Start();
  nodes.Open();
  std::map<int, pid_t> holders;
  for (int i = 0; i < kAtOnce; ++i) {
    const auto [pid, number] = nodes.Next();
    EXPECT_TRUE(holders.emplace(number, pid).second) << "number " << number << " twice";
  }
  std::vector<int> numbers;
  for (const auto& [number, pid] : holders) numbers.push_back(number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  struct stat file {};
  ASSERT_EQ(::stat((folder + "/numbers").c_str(), &file), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_mode & 0777, 0600u);

  // A BBS's node 9, marked twice: both hold it.
  nodes.Start(9);
  nodes.Start(9);
  EXPECT_EQ(nodes.Next().second, 9);
  EXPECT_EQ(nodes.Next().second, 9);

  // Node 3 is killed: its number is the lowest free one again.
  nodes.Kill(holders.at(3));
  NodeMonitor monitor([] { return std::vector<MonitorField>{}; });
  ASSERT_TRUE(monitor.Listen(folder)) << monitor.Problem();
  std::string why;
  EXPECT_EQ(monitor.TakeNumber(why), 3) << why;
  EXPECT_EQ(monitor.TakeNumber(why), 3) << "a node has one number";
  // 1-8 are taken and 9 is the BBS's: the next node is 10.
  nodes.Start();
  EXPECT_EQ(nodes.Next().second, 10);

  // With the others gone, 3 stays this one's and 1 is free; once this one
  // has closed, 3 is too.
  nodes.KillAll();
  nodes.Start();
  EXPECT_EQ(nodes.Next().second, 1);
  monitor.Close("The node has ended.");
  nodes.Start();
  nodes.Start();
  std::set<int> last = {nodes.Next().second, nodes.Next().second};
  EXPECT_EQ(last, (std::set<int>{2, 3}));
}

TEST(NodeNumbersTest, WithoutItsFolderOrItsFileANodeHasNoNumberAndSaysWhy) {
  ScratchDir dir("NodeNumbersRefused");
  dir.Write("plain", "not a folder");
  NodeMonitor unlistened([] { return std::vector<MonitorField>{}; });
  std::string why;
  EXPECT_FALSE(unlistened.TakeNumber(why).has_value());
  EXPECT_EQ(why, "the node folder is not in use");
  NodeMonitor refused([] { return std::vector<MonitorField>{}; });
  ASSERT_FALSE(refused.Listen(dir.path() + "/plain"));
  EXPECT_FALSE(refused.TakeNumber(why).has_value());
  EXPECT_EQ(why, dir.path() + "/plain: not a folder");

  // A link in the file's place is not followed, nor is anything not a file used.
  const std::string folder = dir.path() + "/.nodes";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::symlink((dir.path() + "/plain").c_str(), (folder + "/numbers").c_str()), 0);
  NodeMonitor linked([] { return std::vector<MonitorField>{}; });
  ASSERT_TRUE(linked.Listen(folder)) << linked.Problem();
  EXPECT_FALSE(linked.TakeNumber(why).has_value());
  EXPECT_EQ(why, folder + "/numbers: a symbolic link, not a file");
  linked.MarkNumber(4);
  EXPECT_EQ(dir.Read("plain"), "not a folder");
  linked.Close("");
  ASSERT_EQ(::unlink((folder + "/numbers").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder + "/numbers").c_str(), 0600), 0);
  NodeMonitor fifo([] { return std::vector<MonitorField>{}; });
  ASSERT_TRUE(fifo.Listen(folder)) << fifo.Problem();
  EXPECT_FALSE(fifo.TakeNumber(why).has_value());
  EXPECT_EQ(why.rfind(folder + "/numbers: not a file of ", 0), 0u) << why;
}

}  // namespace
}  // namespace skarrow

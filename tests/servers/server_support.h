#pragma once

// What the tests with real servers share: free loopback ports, the doors
// running in a folder, the settings of systemd units, and the fixture that
// starts a server and ends its doors.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"
#include "support/pty_harness.h"

namespace skarrow {

using Clock = std::chrono::steady_clock;

inline int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

inline int Runs() {
  const char* runs = std::getenv("SKARROW_SERVER_RUNS");
  const int n = runs != nullptr ? std::atoi(runs) : 0;
  return n > 0 ? n : 3;
}

inline std::string FirstProgram(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

// libfaketime moves the door's clocks when the test writes a new offset into
// a file: the wall clock and the ones that never step, on which the door
// measures the caller's time (libfaketime moves those too unless told not
// to). The time limit and the inactivity limit come in a moment, while every
// wait of the door that begins after the move (the boxes, the last screen's)
// stays real.
inline std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

// A loopback port that nothing listens on now.
inline int FreePort() {
  sockaddr_in address{};
  const int fd = LoopbackListener(address);
  if (fd < 0) return 0;
  ::close(fd);
  return ntohs(address.sin_port);
}

// Whether a socket listens on 127.0.0.1:port (from /proc, so that asking
// starts no door).
inline bool Listening(int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;
  }
  return false;
}

// The doors running in `folder`: the processes of the door's program whose
// working folder it is.
inline std::vector<int> DoorsIn(const std::string& folder) {
  std::vector<int> pids;
  std::error_code error;
  const std::filesystem::path door = std::filesystem::canonical(SKARROW_BINARY, error);
  const std::filesystem::path where = std::filesystem::canonical(folder, error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path() / "exe", gone) == door &&
        std::filesystem::read_symlink(entry.path() / "cwd", gone) == where) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

inline std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The value of `key=` in a systemd unit, or "".
inline std::string UnitSetting(const std::string& unit, const std::string& key) {
  std::istringstream in(unit);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// Where the packaged units name the wrapper.
inline constexpr char kInstalledWrapper[] = "/usr/games/skarrow-door";

// A socket unit of packaging/systemd/ and its service, `name`.socket and
// `name`@.service.
struct PackagedUnits {
  std::string socket;
  std::string service;
};

inline PackagedUnits ReadPackagedUnits(const std::string& name) {
  const std::string units = std::string(SKARROW_SOURCE_DIR) + "/packaging/systemd/";
  return {ReadWholeFile(units + name + ".socket"), ReadWholeFile(units + name + "@.service")};
}

// systemd-socket-activate's arguments as systemd runs the packaged `units`
// on `address`: each connection accepted (Accept=yes) and handed to the
// service's ExecStart= as standard input and output (StandardInput=socket).
// The door folder and the log come from the environment, so the command
// line is the unit's own, with the wrapper of this build for the installed one.
inline std::vector<std::string> SocketActivateArguments(const PackagedUnits& units, const std::string& address,
                                                        const std::string& door, const std::string& log) {
  EXPECT_EQ(UnitSetting(units.socket, "Accept"), "yes");
  EXPECT_EQ(UnitSetting(units.service, "StandardInput"), "socket");
  std::vector<std::string> command = Words(UnitSetting(units.service, "ExecStart"));
  EXPECT_FALSE(command.empty());
  if (command.empty()) return {};
  EXPECT_EQ(command[0], kInstalledWrapper);
  command[0] = SKARROW_WRAPPER;
  std::vector<std::string> args = {"--inetd", "--accept", "-l", address, "-E", "SKARROW_DIR=" + door,
                                   "-E", "SKARROW_LOG=" + log};
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// The fixture of a test with a real server: a scratch folder named after
// the test (its door folder "door"), the server on a loopback port of its
// own, and at the end the server stopped and every door it left killed.
template <typename Param>
class ServerTest : public ::testing::TestWithParam<Param> {
 protected:
  explicit ServerTest(const std::string& prefix = "") : dir_(prefix + TestName()) {}

  // The test's name with its parameter, as a folder name.
  static std::string TestName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    return name;
  }

  void TearDown() override {
    for (int pid : DoorsIn(Path("door"))) ::kill(pid, SIGKILL);
    if (server_) server_->Stop();
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  bool Started() const { return server_ != nullptr && Listening(port_); }
  // How the server runs: in the folder, its standard error in server.log.
  ChildProcess::Options ServerOptions() const { return {dir_.path(), -1, Path("server.log"), {}}; }

  // Has `start` start the server in server_ on port_ (its address given),
  // and waits until it listens; on another free port, up to three times,
  // when the server ended first (another program took the port meanwhile).
  void StartServer(const std::function<void(const std::string& address)>& start) {
    for (int attempt = 0; attempt < 3 && !Started(); ++attempt) {
      port_ = FreePort();
      start("127.0.0.1:" + std::to_string(port_));
      ASSERT_FALSE(this->HasFatalFailure());
      const auto begin = Clock::now();
      while (!Listening(port_) && server_->Running() && MsSince(begin) < 3000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    ASSERT_TRUE(Started()) << dir_.Read("server.log");
  }

  // The door ended: no door runs in the folder any more.
  bool DoorGone(int timeoutMs) {
    const auto begin = Clock::now();
    while (!DoorsIn(Path("door")).empty()) {
      if (MsSince(begin) >= timeoutMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  ScratchDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace skarrow

/*
 * Forks and executes a program in its own process group, then follows it until it ends. Running,
 * WaitExit and Stop all learn of the end through Reap, which collects the status once and keeps it
 * in reaped_ and exitCode_. The destructor calls Stop.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace skarrow {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ChildProcess::ChildProcess(const std::string& binary, const std::vector<std::string>& args, const Options& options) {
  std::vector<std::string> argvStrings{binary};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argvStrings, so it must not grow or change after this loop.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ != 0) return;
  ::setpgid(0, 0);
  const int null = ::open("/dev/null", O_RDWR);
  const int stdio = options.stdioFd >= 0 ? options.stdioFd : null;
  ::dup2(stdio, 0);
  ::dup2(stdio, 1);
  // Opened before the chdir below: a relative errorFile counts from the test's folder, but a
  // relative binary path with a slash from workdir.
  const int error = options.errorFile.empty()
                        ? null
                        : ::open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ::dup2(error >= 0 ? error : null, 2);
  // Only the standard descriptors go on to the program.
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  if (::chdir(options.workdir.c_str()) != 0) ::_exit(126);
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::Reap(int options) {
  if (reaped_ || pid_ <= 0) return;
  int status = 0;
  // Under WNOHANG waitpid gives 0 while the child still runs, which leaves the state untouched.
  if (::waitpid(pid_, &status, options) != pid_) return;
  reaped_ = true;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::Running() {
  Reap(WNOHANG);
  return !reaped_;
}

int ChildProcess::WaitExit(int timeoutMs) {
  const int64_t due = NowMs() + timeoutMs;
  while (Running()) {
    if (NowMs() >= due) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exitCode_;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  if (Running()) {
    ::kill(-pid_, SIGTERM);
    // Death by a signal also gives -1, so Running tells it from a time-out before SIGKILL and the
    // blocking Reap.
    if (WaitExit(2000) == -1 && Running()) {
      ::kill(-pid_, SIGKILL);
      Reap(0);
    }
  }
  // Whatever the program started in its group goes too.
  ::kill(-pid_, SIGKILL);
}

}  // namespace skarrow

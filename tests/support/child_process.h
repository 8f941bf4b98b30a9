#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skarrow {

// A program a test starts as its own child, in a process group of its own:
// a server on the loopback (inetd, socat), or the door with a socket on its
// standard input/output. The group is killed when the object goes.
class ChildProcess {
 public:
  struct Options {
    std::string workdir = ".";
    // Standard input and output; -1: /dev/null.
    int stdioFd = -1;
    // Where standard error goes (a file, appended); empty: /dev/null.
    std::string errorFile;
    // Set in the child's environment on top of the test's own.
    std::vector<std::pair<std::string, std::string>> environment;
  };

  ChildProcess(const std::string& binary, const std::vector<std::string>& args, const Options& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int Pid() const { return pid_; }
  // True while the program has not ended.
  bool Running();
  // Waits for the program to end: its exit code, or -1 when it did not end
  // within `timeoutMs` or was ended by a signal.
  int WaitExit(int timeoutMs);
  // Ends the program and its group: SIGTERM, then SIGKILL after a moment.
  void Stop();

 private:
  void Reap(int options);

  int pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
};

}  // namespace skarrow

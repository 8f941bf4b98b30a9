#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {

// How a program run by RunTool ended: its exit code (-1 when a signal ended
// it), its standard output and error, and how long it ran.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  int64_t ms = 0;
};

// Runs `binary` with `args` to its end with its standard output and error
// going to files (`scratch`/.stdout and .stderr), not a terminal, as a cron
// line or a build step runs it.
inline ToolRun RunTool(const std::string& binary, const std::vector<std::string>& args, const std::string& scratch) {
  const std::string outFile = scratch + "/.stdout";
  const std::string errFile = scratch + "/.stderr";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(outFile.c_str(), "wb", stdout);
    std::freopen(errFile.c_str(), "wb", stderr);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ToolRun run;
  run.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}

}  // namespace skarrow

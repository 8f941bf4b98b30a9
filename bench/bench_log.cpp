// One line of the node's log on the real platform: to a file (opened, written
// and closed for each line) and to a system log of the benchmark's own (a
// datagram socket that is read meanwhile), as the door writes an event.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_log.h"

namespace skarrow {
namespace {

const std::string kLine =
    "node=2 start mode=DOORSYS transport=stdio com=1 baud=38400 caller=\"Jo Bloggs\" minutes=45";

std::string ScratchFolder() {
  std::string folder = "/tmp/skarrow-bench-log-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  return folder;
}

void FileLine(benchmark::State& state) {
  const std::string folder = ScratchFolder();
  const std::string path = folder + "/skarrow.log";
  auto log = OpenFileLog(path, "");
  for (auto _ : state) benchmark::DoNotOptimize(log->Write(LogLevel::Info, kLine));
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(FileLine);

void SystemLogLine(benchmark::State& state) {
  const std::string folder = ScratchFolder();
  const std::string path = folder + "/dev-log";
  const int daemon = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(daemon, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
  auto log = OpenSystemLog(path);
  char buffer[2048];
  for (auto _ : state) {
    benchmark::DoNotOptimize(log->Write(LogLevel::Info, kLine));
    state.PauseTiming();
    while (::recv(daemon, buffer, sizeof buffer, 0) > 0) {
    }
    state.ResumeTiming();
  }
  ::close(daemon);
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(SystemLogLine);

}  // namespace
}  // namespace skarrow

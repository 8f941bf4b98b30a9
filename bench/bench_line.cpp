// The caller's line on the real platform, over a socketpair: a full frame
// sent byte by byte through the serial services and flushed by one status
// query (as a Redraw and the next key test do), the status query of an idle
// line (twice per pass of the read-key routine), and the same frame on a
// telnet connection over the loopback, where each 255 is doubled.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

#include "platform/posix/posix_platform.h"

namespace skarrow {
namespace {

// A frame the size of a full Redraw: cursor moves and every cell of 24 rows.
std::string Frame() {
  std::string frame;
  for (int row = 1; row <= 24; ++row) {
    frame += "\x1b[" + std::to_string(row) + ";1f";
    for (int column = 0; column < 79; ++column) frame.push_back(static_cast<char>(column % 3 == 0 ? '#' : 0xB0));
  }
  return frame;
}

void ReadExactly(int fd, std::size_t size) {
  char buffer[65536];
  while (size > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer < size ? sizeof buffer : size);
    if (n <= 0) return;
    size -= static_cast<std::size_t>(n);
  }
}

void SendFrame(benchmark::State& state, PosixPlatform& platform, int peer, std::size_t sentSize) {
  const std::string frame = Frame();
  for (auto _ : state) {
    for (char c : frame) platform.Int14(kInt14Send, static_cast<uint8_t>(c), 0);
    benchmark::DoNotOptimize(platform.Int14(kInt14Status, 0, 0));
    ReadExactly(peer, sentSize);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

void BM_SendFrameOnSocketpair(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return state.SkipWithError("socketpair");
  PosixPlatform platform;
  platform.ChooseLine({LineKind::InheritedDescriptor, fds[0], ""});
  SendFrame(state, platform, fds[1], Frame().size());
  platform.Int14(kInt14Release, 0, 0);
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_SendFrameOnSocketpair);

void BM_SendFrameOnTelnet(benchmark::State& state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return state.SkipWithError("connect");
  }
  const int door = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  PosixPlatform platform;
  platform.ChooseLine({LineKind::InheritedDescriptor, door, ""});
  ReadExactly(client, 6);  // WILL ECHO, WILL SGA
  SendFrame(state, platform, client, Frame().size());
  platform.Int14(kInt14Release, 0, 0);
  ::close(door);
  ::close(client);
}
BENCHMARK(BM_SendFrameOnTelnet);

void BM_StatusOfIdleLine(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return state.SkipWithError("socketpair");
  PosixPlatform platform;
  platform.ChooseLine({LineKind::InheritedDescriptor, fds[0], ""});
  for (auto _ : state) benchmark::DoNotOptimize(platform.Int14(kInt14Status, 0, 0));
  platform.Int14(kInt14Release, 0, 0);
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_StatusOfIdleLine);

}  // namespace
}  // namespace skarrow

// What the sysop's monitor costs the node per tick. The ticks of the busy
// room (bench_tick) are played once and the local screen's bytes of each
// recorded; then, per tick, those bytes go where the node sends its local
// screen: into the screen model and to every attached monitor, followed by
// the flush the tick's wait does. A monitor is a real skarrow-monitor's end
// of the node's socket, read by a thread of its own (the CPU time counted is
// the node's thread alone). Beside it: a whole tick with the mirror and
// without, and the repaint a monitor gets when it attaches.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_room.h"
#include "core/door.h"
#include "engine/tick.h"
#include "platform/posix/node_monitor.h"
#include "text/local_text.h"

namespace skarrow {
namespace {

// The local screen of a node over the fake platform goes to the mirror, as
// the POSIX platform's does.
class MirrorSink : public TimelessPlatform {
 public:
  explicit MirrorSink(NodeMonitor* monitor) : monitor_(monitor) {}
  void WriteLocal(std::string_view bytes) override {
    if (monitor_ != nullptr) monitor_->Mirror(bytes);
    if (record_) ticks_.back().append(bytes);
  }
  void StartTick() {
    record_ = true;
    ticks_.emplace_back();
  }
  std::vector<std::string>& ticks() { return ticks_; }

 private:
  NodeMonitor* monitor_;
  bool record_ = false;
  std::vector<std::string> ticks_;
};

// The busy room as the local screen gets it: the bytes that draw it, then
// those of each of `count` ticks.
struct RecordedRoom {
  std::string drawn;
  std::vector<std::string> ticks;
};
RecordedRoom RecordTicks(int count) {
  MirrorSink sink(nullptr);
  Door door{sink};
  sink.StartTick();
  SetUpRoom(door, sink, Churn::Clocked);
  for (int i = 0; i < count && door.game.roomEnd == RoomEnd::Playing; ++i) {
    sink.StartTick();
    RunTick(door);
  }
  RecordedRoom room;
  room.drawn = sink.ticks().front();
  room.ticks.assign(sink.ticks().begin() + 1, sink.ticks().end());
  return room;
}

// A node's socket with `watchers` monitors attached, each drained by a
// thread as skarrow-monitor would.
class Watched {
 public:
  explicit Watched(int watchers) : monitor_([] { return std::vector<MonitorField>{{"node", "1"}}; }) {
    char base[] = "/tmp/skarrow-bench-XXXXXX";
    folder_ = ::mkdtemp(base) != nullptr ? std::string(base) : std::string();
    if (folder_.empty() || !monitor_.Listen(folder_ + "/.nodes")) return;
    for (int i = 0; i < watchers; ++i) Attach();
  }
  ~Watched() {
    monitor_.Close("bye");
    stop_ = true;
    for (std::thread& t : readers_) t.join();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  NodeMonitor& monitor() { return monitor_; }
  bool ready() const { return monitor_.Listening(); }
  std::size_t received() const { return received_; }

 private:
  void Attach() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder_ + "/.nodes/" + NodeSocketName(::getpid());
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const std::string hello = HelloLine(MonitorRequest::View);
    if (::send(fd, hello.data(), hello.size(), 0) != static_cast<ssize_t>(hello.size())) return;
    // Served as the node's waits serve it, until the node's answer is there.
    std::deque<uint8_t> keys;
    std::string answer;
    for (int i = 0; i < 200 && answer.find('\n') == std::string::npos; ++i) {
      pollfd fds[NodeMonitor::kPollSlots];
      const std::size_t count = monitor_.PollFds(fds, false);
      if (::poll(fds, count, 10) > 0) monitor_.Polled(fds, count, keys);
      monitor_.Flush();
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    readers_.emplace_back([this, fd] {
      char buffer[65536];
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received_ += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }

  NodeMonitor monitor_;
  std::string folder_;
  std::vector<std::thread> readers_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
};

// The mirror alone, per tick: the model, the frames, the flush.
void MirrorTicks(benchmark::State& state, int watchers) {
  const RecordedRoom room = RecordTicks(2000);
  const std::vector<std::string>& ticks = room.ticks;
  Watched node(watchers);
  if (!node.ready()) {
    state.SkipWithError("no socket for the node");
    return;
  }
  node.monitor().Mirror(room.drawn);
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string& tick = ticks[i++ % ticks.size()];
    node.monitor().Mirror(tick);
    node.monitor().Flush();
    bytes += tick.size();
  }
  state.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.counters["monitors"] = watchers;
}

void BM_MirrorTickUnwatched(benchmark::State& state) { MirrorTicks(state, 0); }
BENCHMARK(BM_MirrorTickUnwatched);

void BM_MirrorTickOneMonitor(benchmark::State& state) { MirrorTicks(state, 1); }
BENCHMARK(BM_MirrorTickOneMonitor);

void BM_MirrorTickThreeMonitors(benchmark::State& state) { MirrorTicks(state, 3); }
BENCHMARK(BM_MirrorTickThreeMonitors);

// A whole tick of the busy room with its local screen mirrored (to compare
// with BM_TickBusyRoom of bench_tick, which sends it nowhere).
void TickMirrored(benchmark::State& state, int watchers) {
  Watched node(watchers);
  if (!node.ready()) {
    state.SkipWithError("no socket for the node");
    return;
  }
  MirrorSink sink(&node.monitor());
  Door door{sink};
  SetUpRoom(door, sink, Churn::Clocked);
  for (auto _ : state) {
    RunTick(door);
    node.monitor().Flush();
    if (door.game.roomEnd != RoomEnd::Playing) {
      state.SkipWithError("the room ended");
      break;
    }
  }
}

void BM_TickBusyRoomMirroredUnwatched(benchmark::State& state) { TickMirrored(state, 0); }
BENCHMARK(BM_TickBusyRoomMirroredUnwatched);

void BM_TickBusyRoomMirroredOneMonitor(benchmark::State& state) { TickMirrored(state, 1); }
BENCHMARK(BM_TickBusyRoomMirroredOneMonitor);

// The screen afresh, as a monitor gets it when it attaches: a room with its
// status line, the sysop's bar, a box.
void BM_RepaintForAnAttach(benchmark::State& state) {
  ScreenModel model;
  const RecordedRoom room = RecordTicks(200);
  model.Feed(LocalText(room.drawn, {true, true}));
  for (const std::string& tick : room.ticks) model.Feed(LocalText(tick, {true, true}));
  model.Feed("\x1b[7m\x1b[25;1f Bench                  Time left:30   Door time:0          F1] More       1of3\x1b[0m");
  model.Feed("\x1b[10;20f.--------------------.\x1b[11;20f| Game paused.       |\x1b[12;20f`--------------------'");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string repaint = model.Repaint();
    bytes = repaint.size();
    benchmark::DoNotOptimize(repaint.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RepaintForAnAttach);

}  // namespace
}  // namespace skarrow

/*
 * Links the node to its sysop's monitors. ServeMonitors() stores the two callbacks and keeps a
 * NodeMonitor in monitor_ only once it listens; the other methods test that pointer and do without
 * monitors when it is null. The polling loop's work goes through MonitorPollFds() and then
 * MonitorPolled(), which lends the console's key queue to the monitor and afterwards hands waiting
 * events to the hook. Status flows the other way: the monitor calls StatusFields(), which asks the
 * report callback for current values.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/line_transport.h"
#include "platform/posix/node_monitor.h"
#include "platform/posix/posix_console.h"

namespace skarrow {

namespace {

static_assert(kMonitorPollSlots == NodeMonitor::kPollSlots);

const char* LineWord(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "fd";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (::isatty(fd) == 1) return "tty";
  return "fd";
}

}  // namespace

std::string PosixPlatform::ServeMonitors(std::function<NodeReport()> report,
                                         std::function<void(const MonitorEvent&)> events) {
  report_ = std::move(report);
  monitorEvents_ = std::move(events);
  const char* named = std::getenv(kNodeFolderVariable);
  const std::string folder = named != nullptr && *named != '\0' ? named : kDefaultNodeFolder;
  // The callback holds this object's address, so the monitor must not outlive the platform.
  auto monitor = std::make_unique<NodeMonitor>([this] { return StatusFields(); });
  if (!monitor->Listen(folder)) {
    WriteLocal("** No sysop's monitor for this node: " + monitor->Problem() + " **\n");
    monitorProblem_ = monitor->Problem();
    return monitor->Problem();
  }
  monitor_ = std::move(monitor);
  return std::string();
}

std::optional<int> PosixPlatform::TakeNodeNumber(std::string& why) {
  if (monitor_) return monitor_->TakeNumber(why);
  // The reason kept from a failed Listen() wins; the general text serves when none was recorded.
  why = monitorProblem_.empty() ? "no node folder" : monitorProblem_;
  return std::nullopt;
}

void PosixPlatform::MarkNodeNumber(int node) {
  if (monitor_) monitor_->MarkNumber(node);
}

std::vector<MonitorField> PosixPlatform::StatusFields() {
  const NodeReport r = report_ ? report_() : NodeReport{};
  std::string line = "local";
  if (!r.local) {
    if (!line_) {
      line = "none";
    } else if (lineKind_ == LineKind::StandardIo) {
      line = "stdio";
    } else if (lineKind_ == LineKind::SerialDevice) {
      line = "serial";
    } else {
      // An inherited descriptor can be of several kinds, so the descriptor itself is asked.
      line = LineWord(line_->ReadFd());
    }
  }
  const int32_t now = Now();
  std::vector<MonitorField> fields = {
      {"node", std::to_string(r.node)},
      {"pid", std::to_string(::getpid())},
      {"mode", r.mode},
      {"line", line},
      {"caller", r.caller},
      {"doing", r.activity},
      {"left", std::to_string(r.minutesLeft)},
      {"idle", std::to_string(now - r.lastKeyTime)},
      {"keys", std::to_string(monitor_ ? monitor_->KeyboardHolder() : 0)},
  };
  if (r.activity == "playing") {
    // Index 6 is "left" (node is 0, doing is 5), so the three fields land between "doing" and
    // "left"; a field added before them shifts this index.
    fields.insert(fields.begin() + 6, {{"room", std::to_string(r.room)},
                                       {"score", std::to_string(r.score)},
                                       {"length", std::to_string(r.length)}});
  }
  return fields;
}

std::size_t PosixPlatform::MonitorPollFds(pollfd* fds) const {
  return monitor_ ? monitor_->PollFds(fds, console_->keys.size() >= kKeyQueueLimit) : 0;
}

void PosixPlatform::MonitorPolled(const pollfd* fds, std::size_t count) {
  if (monitor_ && count > 0) monitor_->Polled(fds, count, console_->keys);
  // Runs even when count is 0, so events already waiting still go out.
  DeliverMonitorEvents();
}

void PosixPlatform::DeliverMonitorEvents() {
  // Called between the monitors' work, never inside it: whatever the hook
  // writes to the local screen goes to the monitors as usual.
  if (!monitor_) return;
  for (const MonitorEvent& event : monitor_->TakeEvents()) {
    if (monitorEvents_) monitorEvents_(event);
  }
}

}  // namespace skarrow

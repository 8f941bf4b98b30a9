#include "platform/posix/node_monitor.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_console.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

// A monitor that sends no request within this time is let go.
constexpr int64_t kHelloWaitMs = 5000;
// What may wait for one monitor beyond what its socket holds; past it the
// monitor gets the whole screen afresh instead once it takes bytes again.
constexpr std::size_t kBacklogLimit = 64 * 1024;
// A monitor that takes nothing for this long is let go.
constexpr int64_t kStuckLimitMs = 60000;
// A connection that has had its last word gets this long to take it.
constexpr int64_t kLastWordWaitMs = 2000;
// At most this much is read from one monitor at one look.
constexpr std::size_t kReadPerLook = 16 * 1024;

bool MayWatch(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

// A user for the sysop: "nobody (uid 65534)", or "uid 1234" without a name.
std::string Owner(uid_t uid) {
  const std::string number = std::to_string(uid);
  const std::string name = UserName(uid);
  return name == number ? "uid " + number : name + " (uid " + number + ")";
}

std::string Who(pid_t pid, uid_t uid) {
  return "skarrow-monitor pid " + std::to_string(pid) + " (" + UserName(uid) + ")";
}

// The file in the node folder that holds the nodes' numbers as locks.
constexpr char kNumbersFile[] = "numbers";

// Takes a lock of `type` on the byte at offset `number`, without waiting:
// false, with errno (EAGAIN or EACCES when another open file holds one that
// conflicts), when it can't be had.
bool LockByte(int fd, short type, int number) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = number;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SetUpAddress(sockaddr_un& address, const std::string& path) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

struct NodeMonitor::Connection {
  enum class Stage { Hello, Keyboard, View, Closing };
  int fd = -1;
  pid_t pid = 0;
  uid_t uid = 0;
  Stage stage = Stage::Hello;
  std::string in;         // the request line so far
  std::string out;        // the answer line, then whole frames, still to send
  std::size_t line = 0;   // bytes at the start of `out` that are the answer line
  std::size_t sent = 0;   // bytes at the start of `out` already sent
  bool repaintDue = false;
  int64_t deadlineMs = 0;     // for a request, or for a last word to be taken
  int64_t stuckSinceMs = -1;  // output waits and the socket took none since
  KeyDecoder decoder;
  int64_t escapeDueMs = 0;

  bool Watching() const { return stage == Stage::Keyboard || stage == Stage::View; }
  bool OutputWaits() const { return out.size() > sent || repaintDue; }
};

std::string NodeSocketName(pid_t pid) { return std::to_string(pid) + ".sock"; }

std::string SocketAddressPath(const std::string& folder, int folderFd, const std::string& name) {
  sockaddr_un address{};
  std::string path = folder + "/" + name;
  if (path.size() < sizeof address.sun_path) return path;
  path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
  return folderFd >= 0 && path.size() < sizeof address.sun_path ? path : std::string();
}

NodeMonitor::NodeMonitor(std::function<std::vector<MonitorField>()> status) : status_(std::move(status)) {}

NodeMonitor::~NodeMonitor() { Close("The node has ended."); }

bool NodeMonitor::Listen(const std::string& folder) {
  const auto fail = [this, &folder](const std::string& why) {
    problem_ = folder + ": " + why;
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
    return false;
  };
  // Made for the node's own user alone. One that is there is used only when
  // it is the user's own folder that nobody else may write in (as sshd takes
  // a key file): anyone who can write there could put a listener of their
  // own in the node's place for the sysop's monitor, or take the node's
  // socket away.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  // Opened without following a link, so the checks are of the folder used.
  folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd_ < 0) {
    const int error = errno;
    struct stat link {};
    if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return fail("a symbolic link, not a folder");
    return fail(error == ENOTDIR ? "not a folder" : std::strerror(error));
  }
  struct stat info {};
  if (::fstat(folderFd_, &info) != 0) return fail(std::strerror(errno));
  if (info.st_uid != ::geteuid()) {
    return fail("it belongs to " + Owner(info.st_uid) + ", not to " + Owner(::geteuid()));
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return fail(std::string("others can write in it (mode ") + mode + ")");
  }
  socketName_ = NodeSocketName(::getpid());
  socketPath_ = folder + "/" + socketName_;
  sockaddr_un address{};
  if (!SetUpAddress(address, SocketAddressPath(folder, folderFd_, socketName_))) return fail("the path is too long");

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  // The socket file is made with the modes the mask leaves: 0600.
  const mode_t mask = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int bindError = errno;
  std::string taken;  // why the name cannot be had
  if (bound != 0 && bindError == EADDRINUSE) {
    taken = TakeOverStale(address);
    if (taken.empty()) {
      bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      bindError = errno;
    }
  }
  ::umask(mask);
  if (!taken.empty()) {
    ::close(fd);
    return fail(taken);
  }
  if (bound != 0 || ::listen(fd, static_cast<int>(kConnectionLimit)) != 0) {
    const int error = bound != 0 ? bindError : errno;
    ::close(fd);
    if (bound == 0) ::unlink(socketPath_.c_str());
    return fail(std::strerror(error));
  }
  listenFd_ = fd;
  GuardSocketFile(folderFd_, socketName_);
  problem_.clear();
  return true;
}

std::string NodeMonitor::TakeOverStale(const sockaddr_un& address) {
  // Only a socket that nobody answers on is the node's to take: one left by
  // a node of the same process id that was killed. Anything else under that
  // name stays as it is.
  struct stat info {};
  if (::fstatat(folderFd_, socketName_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::strerror(errno);
  if (!S_ISSOCK(info.st_mode)) return socketName_ + " is there and is no socket; it is left as it is";
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return std::strerror(errno);
  std::string taken;
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    taken = socketName_ + " is served by another process";
    if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
      taken += " (pid " + std::to_string(peer.pid) + ", " + Owner(peer.uid) + ")";
    }
    taken += "; it is left as it is";
  } else if (errno != ECONNREFUSED) {
    taken = std::strerror(EADDRINUSE);
  } else if (::unlinkat(folderFd_, socketName_.c_str(), 0) != 0) {
    taken = std::strerror(errno);
  }
  ::close(probe);
  return taken;
}

void NodeMonitor::Mirror(std::string_view bytes) {
  if (bytes.empty()) return;
  // The monitor shows the screen as a UTF-8 terminal would: CP437 as its
  // glyphs, "\n" as CR LF and a clear homing the cursor, as the local
  // console on such a terminal does.
  const std::string text = LocalText(bytes, LocalTextMode{.utf8 = true, .crlf = true, .homeOnClear = true});
  model_.Feed(text);
  bool anyLarge = false;
  for (const auto& c : connections_) {
    if (!c->Watching() || c->repaintDue) continue;
    AppendFrames(c->out, kFrameData, text);
    if (c->out.size() - c->sent > kBacklogLimit) {
      // Fallen behind: the whole screen follows once it moves again.
      CutBacklog(*c);
      c->repaintDue = true;
    }
    anyLarge = anyLarge || c->out.size() - c->sent > kBacklogLimit / 4;
  }
  // A long stretch of output between two waits goes out on the way.
  if (anyLarge) Flush();
}

void NodeMonitor::CutBacklog(Connection& c) {
  // What the monitor has in part (the answer line, a frame) is finished;
  // the rest waiting goes.
  std::size_t keep = c.line;
  if (keep == 0 && c.sent > 0) keep = FrameLength(c.out);
  c.out.resize(keep);
  if (c.sent == c.out.size()) {
    c.out.clear();
    c.sent = 0;
    c.line = 0;
  }
}

void NodeMonitor::Send(Connection& c) {
  const int64_t now = MonotonicMs();
  for (;;) {
    if (c.sent == c.out.size()) {
      c.out.clear();
      c.sent = 0;
      c.line = 0;
      if (!c.repaintDue || !c.Watching()) break;
      c.repaintDue = false;
      AppendFrames(c.out, kFrameData, model_.Repaint());
    }
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      c.sent += static_cast<std::size_t>(n);
      c.stuckSinceMs = -1;
      if (c.sent < c.out.size()) DropSent(c);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (c.stuckSinceMs < 0) c.stuckSinceMs = now;
      if (now - c.stuckSinceMs >= kStuckLimitMs) Drop(c);
      return;
    }
    Drop(c);  // the monitor is gone
    return;
  }
  if (c.stage == Connection::Stage::Closing) Drop(c);
}

void NodeMonitor::DropSent(Connection& c) {
  // Whole frames that went out leave the buffer, so that a resync can keep
  // just the rest of the one under way.
  if (c.line > 0) {
    if (c.sent < c.line) return;
    c.out.erase(0, c.line);
    c.sent -= c.line;
    c.line = 0;
  }
  for (std::size_t first = FrameLength(c.out); first > 0 && first <= c.sent; first = FrameLength(c.out)) {
    c.out.erase(0, first);
    c.sent -= first;
  }
}

void NodeMonitor::Flush() {
  const int64_t now = MonotonicMs();
  for (const auto& c : connections_) {
    if (c->fd < 0) continue;
    if (c->OutputWaits()) Send(*c);
    if (c->fd >= 0 && c->stage == Connection::Stage::Hello && now >= c->deadlineMs) Drop(*c);
    if (c->fd >= 0 && c->stage == Connection::Stage::Closing && now >= c->deadlineMs) Drop(*c);
  }
  std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->fd < 0; });
}

bool NodeMonitor::Watched() const {
  for (const auto& c : connections_) {
    if (c->Watching()) return true;
  }
  return false;
}

NodeMonitor::Connection* NodeMonitor::Holder() const {
  for (const auto& c : connections_) {
    if (c->stage == Connection::Stage::Keyboard) return c.get();
  }
  return nullptr;
}

pid_t NodeMonitor::KeyboardHolder() const {
  const Connection* holder = Holder();
  return holder != nullptr ? holder->pid : 0;
}

std::size_t NodeMonitor::PollFds(pollfd* fds, bool keysFull) const {
  std::size_t count = 0;
  if (listenFd_ >= 0) fds[count++] = {listenFd_, POLLIN, 0};
  for (const auto& c : connections_) {
    if (c->fd < 0 || count == kPollSlots) continue;
    short events = 0;
    if (c->stage == Connection::Stage::Hello || c->stage == Connection::Stage::View) events = POLLIN;
    if (c->stage == Connection::Stage::Keyboard && !keysFull) events = POLLIN;
    if (c->OutputWaits()) events = static_cast<short>(events | POLLOUT);
    fds[count++] = {c->fd, events, 0};
  }
  return count;
}

void NodeMonitor::Polled(const pollfd* fds, std::size_t count, std::deque<uint8_t>& keys) {
  bool incoming = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == listenFd_) {
      incoming = true;
      continue;
    }
    for (const auto& c : connections_) {
      if (c->fd != fds[i].fd) continue;
      const bool hungUp = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
      if ((fds[i].revents & POLLIN) != 0 || hungUp) ReadFrom(*c, keys, hungUp);
      if (c->fd >= 0 && (fds[i].revents & POLLOUT) != 0) Send(*c);
      if (c->fd >= 0 && (fds[i].revents & POLLNVAL) != 0) Drop(*c);
    }
  }
  std::erase_if(connections_, [](const std::unique_ptr<Connection>& c) { return c->fd < 0; });
  // After the others: a descriptor closed above may come back here.
  if (incoming) Accept();
}

void NodeMonitor::Accept() {
  for (int i = 0; i < static_cast<int>(kConnectionLimit); ++i) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
      ::close(fd);
      continue;
    }
    if (!MayWatch(peer.uid)) {
      const std::string who = ::geteuid() == 0 ? "root" : UserName(::geteuid()) + " and root";
      Refuse(fd, "uid " + std::to_string(peer.uid) + " may not watch this node: only " + who + " may");
      continue;
    }
    if (connections_.size() >= kConnectionLimit) {
      Refuse(fd, "too many monitors at this node at once");
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->pid = peer.pid;
    c->uid = peer.uid;
    c->deadlineMs = MonotonicMs() + kHelloWaitMs;
    connections_.push_back(std::move(c));
  }
}

void NodeMonitor::Refuse(int fd, const std::string& why) {
  // A line this short fits an empty socket's buffer; nothing is waited for.
  const std::string line = AnswerLine("REFUSED", {{"why", why}});
  [[maybe_unused]] const ssize_t n = ::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::close(fd);
}

void NodeMonitor::ReadFrom(Connection& c, std::deque<uint8_t>& keys, bool hungUp) {
  char buffer[4096];
  std::size_t taken = 0;
  while (c.fd >= 0 && taken < kReadPerLook) {
    if (c.stage == Connection::Stage::Keyboard && keys.size() >= kKeyQueueLimit) {
      // The keys wait in the socket until the queue has room; a monitor that
      // has gone meanwhile is let go at once, or the waits would keep
      // waking for it.
      if (hungUp) Drop(c);
      return;
    }
    // The keyboard's monitor is read no further than the queue has room, and
    // a request no further than its line: keys sent right behind it wait in
    // the socket for the room the others wait for.
    std::size_t want = sizeof buffer;
    // A byte may make two keys (a NUL is 0 and its scan code, ESC and a key
    // both count), so half the room is read.
    if (c.stage == Connection::Stage::Keyboard) {
      want = std::min(want, std::max<std::size_t>(1, (kKeyQueueLimit - keys.size()) / 2));
    }
    if (c.stage == Connection::Stage::Hello) {
      const ssize_t seen = ::recv(c.fd, buffer, want, MSG_DONTWAIT | MSG_PEEK);
      if (seen < 0 && errno == EINTR) continue;
      if (seen > 0) {
        const void* end = std::memchr(buffer, '\n', static_cast<std::size_t>(seen));
        if (end != nullptr) want = static_cast<std::size_t>(static_cast<const char*>(end) - buffer) + 1;
      }
    }
    const ssize_t n = ::recv(c.fd, buffer, want, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      Drop(c);  // the monitor has gone: a detach
      return;
    }
    taken += static_cast<std::size_t>(n);
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (c.stage != Connection::Stage::Hello) {
      TakeKeys(c, bytes, keys);
      continue;
    }
    c.in.append(bytes);
    const std::size_t end = c.in.find('\n');
    if (end == std::string::npos) {
      if (c.in.size() > kMonitorLineLimit) Answer(c, c.in);
      continue;
    }
    c.in.resize(end);
    Answer(c, c.in);
    c.in.clear();
  }
}

void NodeMonitor::TakeKeys(Connection& c, std::string_view bytes, std::deque<uint8_t>& keys) {
  if (!c.Watching() || bytes.empty()) return;
  for (char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte == kDetachKey) {
      // The sysop walked away: nothing after it is the sysop's.
      Drop(c);
      return;
    }
    if (c.stage == Connection::Stage::Keyboard) c.decoder.Feed(byte, keys);
  }
  if (c.stage == Connection::Stage::Keyboard) c.escapeDueMs = MonotonicMs() + kEscapeWaitMs;
}

void NodeMonitor::Answer(Connection& c, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  MonitorRequest request = MonitorRequest::Status;
  const HelloStatus hello = ParseHello(line, request);
  const auto close = [&c](std::string text) {
    c.out = std::move(text);
    c.sent = 0;
    c.line = c.out.size();
    c.stage = Connection::Stage::Closing;
    c.deadlineMs = MonotonicMs() + kLastWordWaitMs;
  };
  if (hello == HelloStatus::OtherVersion) {
    close(AnswerLine("REFUSED", {{"why", "this node speaks version " + std::to_string(kMonitorProtocolVersion) +
                                             " of the monitor's protocol"}}));
  } else if (hello == HelloStatus::Garbage) {
    close(AnswerLine("REFUSED", {{"why", "that is no request of a monitor's"}}));
  } else if (request == MonitorRequest::Status) {
    close(AnswerLine("STATUS", status_()));
  } else if (request == MonitorRequest::View) {
    Note(MonitorAction::View, c);
    StartWatching(c, false);
  } else {
    Connection* holder = Holder();
    if (holder != nullptr && request == MonitorRequest::Attach) {
      close(AnswerLine("HELD", {{"pid", std::to_string(holder->pid)}, {"user", UserName(holder->uid)}}));
    } else {
      Note(request == MonitorRequest::Take ? MonitorAction::Take : MonitorAction::Attach, c,
           holder != nullptr ? holder->pid : 0);
      if (holder != nullptr) {
        // The one before gets its last word and nothing more.
        Note(MonitorAction::Detach, *holder);
        CutBacklog(*holder);
        AppendFrames(holder->out, kFrameNotice, "The keyboard was taken over by " + Who(c.pid, c.uid) + ".");
        holder->repaintDue = false;
        holder->stage = Connection::Stage::Closing;
        holder->deadlineMs = MonotonicMs() + kLastWordWaitMs;
        holder->decoder = KeyDecoder{};
      }
      StartWatching(c, true);
    }
  }
  Send(c);
}

void NodeMonitor::StartWatching(Connection& c, bool keyboard) {
  c.stage = keyboard ? Connection::Stage::Keyboard : Connection::Stage::View;
  c.out = AnswerLine(keyboard ? "KEYS" : "VIEW", {{"pid", std::to_string(::getpid())}});
  c.sent = 0;
  c.line = c.out.size();
  // The answer goes out as a line, the whole screen as the first frame.
  Send(c);
  if (c.fd >= 0) c.repaintDue = true;
}

void NodeMonitor::Note(MonitorAction action, const Connection& c, pid_t from) {
  if (events_.size() < kEventLimit) events_.push_back({action, c.pid, c.uid, from});
}

std::vector<MonitorEvent> NodeMonitor::TakeEvents() {
  std::vector<MonitorEvent> events;
  events.swap(events_);
  return events;
}

void NodeMonitor::Drop(Connection& c) {
  if (c.Watching()) Note(MonitorAction::Detach, c);
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.out.clear();
  c.sent = 0;
  c.line = 0;
  c.repaintDue = false;
  c.stage = Connection::Stage::Closing;
}

int NodeMonitor::DueInMs() const {
  int64_t due = -1;
  const auto take = [&due](int64_t at) { due = due < 0 ? at : std::min(due, at); };
  const Connection* holder = Holder();
  if (holder != nullptr && holder->decoder.Pending()) take(holder->escapeDueMs);
  for (const auto& c : connections_) {
    if (c->fd < 0) continue;
    if (c->stage == Connection::Stage::Hello || c->stage == Connection::Stage::Closing) take(c->deadlineMs);
    if (c->stuckSinceMs >= 0) take(c->stuckSinceMs + kStuckLimitMs);
  }
  if (due < 0) return -1;
  const int64_t left = due - MonotonicMs();
  return left > 0 ? static_cast<int>(std::min<int64_t>(left, INT32_MAX)) : 0;
}

void NodeMonitor::ExpireEscape(std::deque<uint8_t>& keys) {
  Connection* holder = Holder();
  if (holder != nullptr && holder->decoder.Pending() && MonotonicMs() >= holder->escapeDueMs) {
    holder->decoder.Expire(keys);
  }
}

void NodeMonitor::Close(std::string_view lastWord) {
  for (const auto& c : connections_) {
    if (c->fd < 0) continue;
    if (c->Watching()) {
      c->repaintDue = false;
      AppendFrames(c->out, kFrameNotice, lastWord);
      c->stage = Connection::Stage::Closing;
    }
    if (c->OutputWaits()) Send(*c);
    Drop(*c);
  }
  connections_.clear();
  if (listenFd_ >= 0) {
    UnguardSocketFile();
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
    listenFd_ = -1;
  }
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
  if (numbersFd_ >= 0) ::close(numbersFd_);
  numbersFd_ = -1;
  number_ = 0;
}

bool NodeMonitor::OpenNumbers(std::string& why) {
  if (numbersFd_ >= 0) return true;
  if (listenFd_ < 0 || folderFd_ < 0) {
    why = problem_.empty() ? "the node folder is not in use" : problem_;  // why Listen failed
    return false;
  }
  const std::string name = socketPath_.substr(0, socketPath_.rfind('/') + 1) + kNumbersFile;
  // Made for the node's user alone, in the folder that is that user's alone;
  // a link or anything but a regular file there is not used.
  const int fd = ::openat(folderFd_, kNumbersFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = name + ": " + (errno == ELOOP ? std::string("a symbolic link, not a file") : std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    why = name + ": not a file of " + Owner(::geteuid());
    ::close(fd);
    return false;
  }
  numbersFd_ = fd;
  return true;
}

std::optional<int> NodeMonitor::TakeNumber(std::string& why) {
  if (number_ > 0) return number_;
  if (!OpenNumbers(why)) return std::nullopt;
  for (int number = 1; number <= kNumberLimit; ++number) {
    if (LockByte(numbersFd_, F_WRLCK, number)) {
      number_ = number;
      return number;
    }
    if (errno != EAGAIN && errno != EACCES) {
      why = socketPath_.substr(0, socketPath_.rfind('/') + 1) + kNumbersFile + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  why = "every number from 1 to " + std::to_string(kNumberLimit) + " is in use";
  return std::nullopt;
}

void NodeMonitor::MarkNumber(int number) {
  std::string why;
  if (number_ > 0 || number < 1 || number > kNumberLimit || !OpenNumbers(why)) return;
  if (LockByte(numbersFd_, F_RDLCK, number)) number_ = number;
}

}  // namespace skarrow

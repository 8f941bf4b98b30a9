/*
 * Finds the nodes that have a socket in one folder and asks them, one after another, for their
 * status over Unix stream sockets. Open comes first: it sets the folder descriptor and the owner
 * that later calls rely on. AskAll collects the pid-named entries and takes each through Connect,
 * which vets the socket file and the listening process, and then Ask, which handles one request
 * and one answer line. Connect also reports through errno, and AskAll reads that to decide whether
 * a socket file may be removed.
 */
#include "node_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/posix/node_monitor.h"

namespace skarrow {

namespace {

constexpr int kStatusWaitMs = 2000;

// The user's name in the user database, if it has one.
std::optional<std::string> NameOf(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[1024];
  // The name points into buffer, so it is copied into the result before buffer goes. An entry that
  // does not fit the 1024 bytes counts as having no name.
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::nullopt;
}

// A user for the sysop: "nobody (uid 65534)", or "uid 1234" without a name.
std::string Who(uid_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  const std::optional<std::string> name = NameOf(uid);
  return name ? *name + " (" + number + ")" : number;
}

std::string UserName(uid_t uid) { return NameOf(uid).value_or("uid " + std::to_string(uid)); }

int64_t NowMs() {
  // The steady clock keeps a deadline right when the wall clock is set.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "<digits>.sock": the pid, or 0 for any other name.
pid_t SocketPid(const std::string& name) {
  const std::size_t dot = name.find('.');
  // The position of the dot is also the number of digits: nine at most, so the largest result,
  // 999999999, fits a 32-bit pid_t. "0.sock" gives 0 as well and so is passed over.
  if (dot == 0 || dot == std::string::npos || dot > 9 || name.substr(dot) != ".sock") return 0;
  pid_t pid = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone into a failed send instead of a SIGPIPE. A send may
    // take only part of the bytes; the loop goes on with the rest.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int NodeEntry::Node() const { return answered ? std::atoi(status.Field("node").c_str()) : 0; }

NodeFolder::NodeFolder(std::string path) : path_(std::move(path)) {}

NodeFolder::~NodeFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool NodeFolder::Open() {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
    // Read through the descriptor, so this is the owner of the folder that was opened, whatever
    // happens to the path later.
    owner_ = info.st_uid;
    return true;
  }
  if (fd_ >= 0) {
    problem_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  // Kept at once, since building the texts below may change errno.
  const int error = errno;
  if (error == ENOENT) {
    problem_ = "There is no node folder " + path_ +
               ": no node has run with it yet. The door makes it in its working folder (or where " +
               kNodeFolderVariable + " names); give that with --dir.";
  } else if (error == EACCES) {
    problem_ = path_ + ": " + std::strerror(error) +
               ". The nodes run as another user: run skarrow-monitor as that user (or as root).";
  } else if (error == ENOTDIR) {
    problem_ = path_ + " is not a folder, so no node can be watched there.";
  } else {
    problem_ = path_ + ": " + std::strerror(error);
  }
  return false;
}

bool NodeFolder::Trusted(uid_t uid) const {
  const uid_t me = ::geteuid();
  // With a folder of uid 1000, root accepts 0 and 1000 but not 1001. For any other user the
  // folder's owner plays no part: uid 1001 accepts 1001 and 0.
  return uid == me || uid == 0 || (me == 0 && uid == owner_);
}

std::string NodeFolder::TrustedWords() const {
  if (::geteuid() != 0) return "you or root";
  return owner_ == 0 ? "root" : "root or " + UserName(owner_);
}

int NodeFolder::Connect(const std::string& socketName, std::string& why) {
  // Some exits below come without a failed system call. An ECONNREFUSED left over from the
  // previous node would then make AskAll treat this socket as a dead one.
  errno = 0;
  struct stat info {};
  if (::fstatat(fd_, socketName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    why = errno == ENOENT ? "ended" : std::strerror(errno);
    return -1;
  }
  if (!S_ISSOCK(info.st_mode)) {
    const char* kind = S_ISLNK(info.st_mode) ? " but a symbolic link" : S_ISREG(info.st_mode) ? " but a file" : "";
    why = std::string("not a socket") + kind + ": left as it is";
    return -1;
  }
  if (!Trusted(info.st_uid)) {
    why = "skipped: socket of " + Who(info.st_uid) + ", not of " + TrustedWords();
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string target = SocketAddressPath(path_, fd_, socketName);
  // A target as long as sun_path is refused too, because the copy below includes the closing zero.
  if (target.empty() || target.size() >= sizeof address.sun_path) {
    why = "the path is too long";
    return -1;
  }
  std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ECONNREFUSED) {
      why = "ended";
    } else if (error == EACCES) {
      why = "not yours: the node runs as another user";
    } else {
      why = std::strerror(error);
    }
    // close and the string work may have changed errno, and AskAll removes a socket file only on
    // ECONNREFUSED.
    errno = error;
    return -1;
  }
  // Whoever listens there must be of those users too; nothing is sent or
  // shown before this.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !Trusted(peer.uid)) {
    why = size == sizeof peer ? "skipped: served by " + Who(peer.uid) + ", not by " + TrustedWords()
                              : std::string("skipped: who serves it is not known");
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

std::vector<NodeEntry> NodeFolder::AskAll() {
  std::vector<NodeEntry> nodes;
  // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
  // fd_ stays open for Connect and the removal below.
  const int listFd = ::dup(fd_);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    if (listFd >= 0) ::close(listFd);
    return nodes;
  }
  while (const dirent* e = ::readdir(dir)) {
    NodeEntry entry;
    entry.socketName = e->d_name;
    entry.pid = SocketPid(entry.socketName);
    if (entry.pid != 0) nodes.push_back(entry);
  }
  ::closedir(dir);

  for (NodeEntry& entry : nodes) {
    const int fd = Connect(entry.socketName, entry.problem);
    if (fd < 0) {
      // Nobody listens on a socket of a node of ours: the node was killed
      // before it could remove it. Whoever finds it removes it (a socket
      // still, and never anything else).
      struct stat info {};
      if (errno == ECONNREFUSED && ::fstatat(fd_, entry.socketName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISSOCK(info.st_mode) && ::unlinkat(fd_, entry.socketName.c_str(), 0) == 0) {
        ++staleRemoved_;
      }
      continue;
    }
    std::string rest;
    // The wait applies to each node in turn: five that accept but stay silent hold AskAll for
    // about ten seconds. Bytes behind the status line are dropped with rest.
    if (Ask(fd, MonitorRequest::Status, entry.status, rest, entry.problem, kStatusWaitMs)) {
      if (entry.status.answer == "STATUS") {
        entry.answered = true;
      } else {
        entry.problem = "refused: " + entry.status.Field("why");
      }
    }
    ::close(fd);
  }
  // The word must stay the same as in Connect, which sets it when the file has vanished or nobody
  // listens.
  std::erase_if(nodes, [](const NodeEntry& n) { return !n.answered && n.problem == "ended"; });
  std::sort(nodes.begin(), nodes.end(), [](const NodeEntry& a, const NodeEntry& b) {
    if (a.answered != b.answered) return a.answered;
    // Entries without an answer all have node 0, so they fall through to the order of pid.
    if (a.Node() != b.Node()) return a.Node() < b.Node();
    return a.pid < b.pid;
  });
  return nodes;
}

bool Ask(int fd, MonitorRequest request, NodeAnswer& answer, std::string& rest, std::string& why, int timeoutMs) {
  // A node that refuses a peer says so before it reads anything, so what
  // may already be waiting is read first.
  const int64_t due = NowMs() + timeoutMs;
  // A failed send does not end the call; it only chooses the reason given if the connection then
  // closes without an answer.
  const bool sent = SendAll(fd, HelloLine(request));
  std::string line;
  for (;;) {
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) {
      rest = line.substr(end + 1);
      line.resize(end);
      if (ParseAnswer(line, answer)) return true;
      why = "the answer is not one of a node of this version";
      return false;
    }
    // Looked at only while no line end has come, so line never grows past the limit by more than
    // one 4096-byte read.
    if (line.size() > kMonitorLineLimit) {
      why = "the answer is not one of a node's";
      return false;
    }
    // The deadline covers the whole answer: with 2000 ms, a first piece after 1500 ms leaves 500
    // for the rest, however many pieces follow.
    const int64_t left = due - NowMs();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      why = "no answer";
      return false;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = sent ? "the node closed the connection without an answer" : "the node is not taking requests";
      return false;
    }
    line.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace skarrow

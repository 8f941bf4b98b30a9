#include "platform/posix/posix_log.h"

#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace skarrow {

namespace {

// A line longer than this is cut: it stays one write, well below what a pipe
// or the system log takes whole.
constexpr std::size_t kLineLimit = 1000;
constexpr int kFacilityUser = 1;
constexpr int kSeverityError = 3;
constexpr int kSeverityInfo = 6;

// A result that does not fit the 64 bytes makes strftime return 0, so the stamp is then empty
// rather than cut.
std::string Clock(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

std::string Ident() { return "skarrow[" + std::to_string(::getpid()) + "]: "; }

// The result still points into the caller's text, so it must be used before that text goes. A
// 1200-byte line keeps its first 1000 bytes; the stamp and process id come on top of the limit.
std::string_view Cut(std::string_view line) { return line.substr(0, std::min(line.size(), kLineLimit)); }

std::string ErrorText(int error) { return std::strerror(error); }

class SystemLog : public LogSink {
 public:
  SystemLog(std::string socketPath, SystemLogChoice choice) : path_(std::move(socketPath)), choice_(choice) {
    Connect();
  }
  ~SystemLog() override {
    if (fd_ >= 0) ::close(fd_);
  }
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  bool Write(LogLevel level, std::string_view line) override {
    const int severity = level == LogLevel::Error ? kSeverityError : kSeverityInfo;
    std::string message = "<";
    message += std::to_string(kFacilityUser * 8 + severity);
    message += '>';
    message += Clock("%b %e %H:%M:%S ");
    message += Ident();
    message += Cut(line);
    if (Send(message)) return true;
    // The log daemon may have been restarted: one more try on a new socket.
    if (Connect() && Send(message)) return true;
    return choice_ == SystemLogChoice::Default;
  }
  std::string Name() const override { return "syslog " + path_; }
  std::string Problem() const override { return problem_; }

 private:
  bool Connect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      problem_ = ErrorText(errno);
      return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, because the copy below also needs room for the closing null
    // byte.
    if (path_.size() >= sizeof address.sun_path) {
      problem_ = ErrorText(ENAMETOOLONG);
      return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      problem_ = ErrorText(errno);
      ::close(fd_);
      // With -1 here the destructor does not close the number again, and the next Write fails its
      // first Send at once and tries a new connection.
      fd_ = -1;
      return false;
    }
    return true;
  }

  // True when the message went, or was dropped because the log is busy.
  bool Send(const std::string& message) {
    if (fd_ < 0) return false;
    for (;;) {
      if (::send(fd_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return true;
      if (errno == EINTR) continue;
      // The daemon is behind: the game does not wait for it.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return true;
      problem_ = ErrorText(errno);
      return false;
    }
  }

  std::string path_;
  SystemLogChoice choice_;
  int fd_ = -1;
  std::string problem_;
};

// Why a log file that the system would let the door write is not written.
constexpr const char* kForeignLink = "a symbolic link of another user";
constexpr const char* kOpenFolder = "in a folder others can write";
constexpr const char* kForeignFile = "another user's file in a folder others can write";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Opens the log file for one line, or gives -1 and says why. In a folder that
// others can write, anyone could plant a link there (or a file in the log's
// place) to make the door append lines, in which a caller chooses the name,
// to a file of the planter's choosing; only a sticky folder keeps the door's
// own file its own. The last name is opened without following a link, and a
// link is opened itself (O_PATH) and its text read from that very link, so
// nothing can be swapped in between the check and the open.
int OpenLogFile(const std::string& path, std::string& problem) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folderName = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // A path that ends in a slash names its folder ("Is a directory").
  const std::string name = slash == std::string::npos ? path
                           : slash + 1 == path.size() ? std::string(".")
                                                      : path.substr(slash + 1);
  const Descriptor folder(::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat folderStat {};
  if (folder.Fd() < 0 || ::fstat(folder.Fd(), &folderStat) != 0) {
    problem = ErrorText(errno);
    return -1;
  }
  const bool shared = (folderStat.st_mode & S_IWOTH) != 0;
  if (shared && (folderStat.st_mode & S_ISVTX) == 0) {
    problem = kOpenFolder;
    return -1;
  }
  const uid_t user = ::geteuid();
  // O_NONBLOCK: a FIFO whose reader is slow or gone never holds the game.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int fd = ::openat(folder.Fd(), name.c_str(), kFlags | O_NOFOLLOW, 0666);
  if (fd >= 0) {
    struct stat file {};
    if (shared && (::fstat(fd, &file) != 0 || file.st_uid != user)) {
      ::close(fd);
      problem = kForeignFile;
      return -1;
    }
    return fd;
  }
  if (errno != ELOOP) {
    const int error = errno;
    // The kernel itself may refuse another user's name in a sticky folder
    // (protected_symlinks, protected_regular); the sysop hears what it was.
    struct stat named {};
    const bool foreign = shared && ::fstatat(folder.Fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         named.st_uid != user;
    problem = !foreign ? ErrorText(error) : S_ISLNK(named.st_mode) ? kForeignLink : kForeignFile;
    return -1;
  }
  const Descriptor link(::openat(folder.Fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat linkStat {};
  if (link.Fd() < 0 || ::fstat(link.Fd(), &linkStat) != 0) {
    problem = ErrorText(errno);
    return -1;
  }
  // The sysop's link (the door's user's, or root's outside a shared folder)
  // leads wherever the sysop wants the lines; a relative one from its folder.
  if (!S_ISLNK(linkStat.st_mode) || (linkStat.st_uid != user && (shared || linkStat.st_uid != 0))) {
    problem = kForeignLink;
    return -1;
  }
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(link.Fd(), "", target, sizeof target);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
    problem = ErrorText(length < 0 ? errno : ENAMETOOLONG);
    return -1;
  }
  target[length] = '\0';
  const int followed = ::openat(folder.Fd(), target, kFlags, 0666);
  if (followed < 0) problem = ErrorText(errno);
  return followed;
}

class FileLog : public LogSink {
 public:
  FileLog(std::string path, std::string fallbackSocket) : path_(std::move(path)), fallback_(std::move(fallbackSocket)) {}

  bool Write(LogLevel, std::string_view line) override {
    const std::string text = Clock("%Y-%m-%dT%H:%M:%S%z ") + Ident() + std::string(Cut(line)) + "\n";
    std::string refused;
    const int fd = OpenLogFile(path_, refused);
    if (fd < 0) return Fail(refused);
    std::string_view rest = text;
    ssize_t n = WriteOnce(fd, rest);
    // A line cut short by a full disk or by the file-size limit: the rest,
    // tried once more, says which.
    if (n > 0 && static_cast<std::size_t>(n) < rest.size()) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      n = WriteOnce(fd, rest);
    }
    const int error = errno;
    ::close(fd);
    if (n == static_cast<ssize_t>(rest.size())) return true;
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return true;  // a full FIFO: dropped
    return Fail(ErrorText(n < 0 ? error : ENOSPC));
  }
  std::string Name() const override { return path_; }
  std::string Problem() const override { return problem_; }

 private:
  static ssize_t WriteOnce(int fd, std::string_view bytes) {
    ssize_t n = -1;
    do {
      n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    return n;
  }

  bool Fail(const std::string& problem) {
    problem_ = problem;
    // With the caller on standard input/output nobody sees the console: the
    // system log is told too.
    if (!fallback_.empty()) {
      SystemLog(fallback_, SystemLogChoice::Named).Write(LogLevel::Error, "cannot write the log " + path_ + " (" + problem_ +
                                                      "); nothing more is logged there");
    }
    return false;
  }

  std::string path_;
  std::string fallback_;
  std::string problem_;
};

bool SameWord(std::string_view a, std::string_view b) {
  // Sizes are compared first, so the walk over `b` cannot pass its end. The casts keep bytes above
  // 127 from reaching tolower as negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::unique_ptr<LogSink> OpenSystemLog(const std::string& socketPath, SystemLogChoice choice) {
  return std::make_unique<SystemLog>(socketPath, choice);
}

std::unique_ptr<LogSink> OpenFileLog(const std::string& path, const std::string& fallbackSocket) {
  return std::make_unique<FileLog>(path, fallbackSocket);
}

std::unique_ptr<LogSink> OpenPosixLog(const std::string& target) {
  std::string chosen = target;
  if (chosen.empty()) {
    const char* variable = std::getenv("SKARROW_LOG");
    if (variable != nullptr) chosen = variable;
  }
  if (chosen.empty()) return OpenSystemLog(kSystemLogSocket, SystemLogChoice::Default);
  if (SameWord(chosen, "syslog")) return OpenSystemLog(kSystemLogSocket, SystemLogChoice::Named);
  if (SameWord(chosen, "none")) return nullptr;
  std::replace(chosen.begin(), chosen.end(), '\\', '/');
  return OpenFileLog(chosen, kSystemLogSocket);
}

std::unique_ptr<LogSink> PosixPlatform::OpenLog(const std::string& target) { return OpenPosixLog(target); }

}  // namespace skarrow

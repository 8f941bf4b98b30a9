#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/posix_console.h"
#include "platform/posix/posix_platform.h"
#include "text/ascii.h"

namespace skarrow {

namespace {

// How often an open is repeated when the name was found to point to another
// file than the one just locked (an update renamed its new list over it),
// beyond those while the attempt may still wait for the lock. Each repeat
// means another copy finished an update in between, so a few are plenty;
// past that the file counts as held.
constexpr int kReopenLimit = 16;

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  int Get() override {
    if (pos_ == len_ && !Fill()) return -1;
    return buffer_[pos_++];
  }

 private:
  // A read error counts as the end of the file: the readers above treat a
  // short file as a clear case of its own.
  bool Fill() {
    if (ended_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return true;
  }

  int fd_;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Takes an advisory lock on the whole file without waiting. 0 or errno.
int LockWhole(int fd, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool IsConflict(int err) { return err == EAGAIN || err == EACCES; }

// One attempt at a lock that another copy holds waits up to this long for it,
// looking again after a pause that grows from 50 us to 2 ms, as a DOS open
// retries a sharing violation a few times before it fails. An update holds
// the lock for a few milliseconds; copies that found it held at the same
// moment would otherwise all try again at the same moment two seconds later,
// collide again, and the last of them would use up its six attempts while
// the file was free nearly all the time.
constexpr int64_t kLockPatienceMs = 250;
constexpr long kFirstLookNs = 50'000;
constexpr long kLongestLookNs = 2'000'000;

// Takes the lock, waiting at most until `due` (monotonic milliseconds) while
// another copy holds it. 0 or errno.
int LockBefore(int fd, short type, int64_t due) {
  for (long pauseNs = kFirstLookNs;; pauseNs = std::min(pauseNs * 2, kLongestLookNs)) {
    const int err = LockWhole(fd, type);
    if (!IsConflict(err) || MonotonicMs() >= due) return err;
    const timespec pause{0, pauseNs};
    ::nanosleep(&pause, nullptr);
  }
}

// Only regular files are read or replaced. A FIFO or a terminal would hold a
// read for good, a device such as /dev/zero never ends, and replacing a device
// would put a regular file in the node's place. Such a name fails at once: a
// directory with EISDIR (21), anything else with EINVAL (22).
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// True when `path` still names the file open on `fd`. An update replaces the
// score file by renaming a new one over it, so a copy that opened the old
// file just before and locked it just after holds a lock on a file that no
// longer has the name.
bool StillNamed(int fd, const std::string& path) {
  struct stat open;
  struct stat named;
  if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// How a finished work file takes the place of the target.
enum class Placing {
  Rename,  // over whatever has the name
  Link,    // only when nothing has the name yet (fails with EEXIST)
};

void SyncDirectory(const std::string& dir) {
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
}

// Writes `content` to a work file of this process in the target's directory,
// flushes it and puts it in place under the target's name, so the name
// always shows a whole file. A symbolic link to a regular file is followed, so
// a score file that several node directories share through links stays shared.
bool PlaceWholeFile(const std::string& path, std::string_view content, Placing placing, int& error) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  std::size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old;
  bool haveOld = ::stat(target.c_str(), &old) == 0;
  if (haveOld && !S_ISREG(old.st_mode)) {
    error = NotRegularError(old.st_mode);
    return false;
  }

  // From the work file's creation until the new list is in place, a second
  // hang-up signal waits rather than ending the program in between.
  const HangupSignalsHeld held;
  // Named after the process, so two nodes never share a work file.
  std::string work;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    work = dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) {
      error = errno;
      return false;
    }
  }
  if (fd < 0) {
    error = EEXIST;
    return false;
  }
  // The new list keeps the permissions the sysop gave the old one.
  if (haveOld) (void)::fchmod(fd, old.st_mode & 07777);

  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) {
    int placed = placing == Placing::Rename ? ::rename(work.c_str(), target.c_str())
                                            : ::link(work.c_str(), target.c_str());
    if (placed != 0) {
      ok = false;
      error = errno;
    }
  }
  if (!ok || placing == Placing::Link) ::unlink(work.c_str());
  if (!ok) return false;
  // The new name reaches the disk with the directory. The file is in place
  // whatever this answers, so a failure here is not reported.
  SyncDirectory(dir);
  error = 0;
  return true;
}

// Opens `path` and takes the lock of `share`, waiting at most a quarter of a
// second while another copy holds it. On Ok `fd` holds the open, locked file
// and `path` still names it.
OpenStatus OpenLocked(const std::string& name, Share share, int extraFlags, int& fd, int& error) {
  const int64_t due = MonotonicMs() + kLockPatienceMs;
  for (int pass = 0; pass < kReopenLimit || MonotonicMs() < due; ++pass) {
    std::string path = ResolvePath(name);
    // A device is not even opened: opening one can have effects of its own.
    struct stat named;
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
      error = NotRegularError(named.st_mode);
      return OpenStatus::Failed;
    }
    int access = share == Share::Exclusive ? O_RDWR : O_RDONLY;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO put in the
    // file's place since the look above; it is taken off again.
    fd = ::open(path.c_str(), access | extraFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
      error = errno;
      return error == ENOENT ? OpenStatus::Missing : OpenStatus::Failed;
    }
    struct stat st;
    int statError = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : NotRegularError(st.st_mode));
    if (statError != 0) {
      ::close(fd);
      error = statError;
      return OpenStatus::Failed;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (share == Share::DenyNone) {
      error = 0;
      return OpenStatus::Ok;
    }
    int err = LockBefore(fd, share == Share::Exclusive ? F_WRLCK : F_RDLCK, due);
    if (err != 0) {
      ::close(fd);
      error = IsConflict(err) ? EAGAIN : err;
      return IsConflict(err) ? OpenStatus::Held : OpenStatus::Failed;
    }
    if (StillNamed(fd, path)) {
      error = 0;
      return OpenStatus::Ok;
    }
    ::close(fd);
  }
  // The name kept moving to newer files: other copies are busy with it.
  fd = -1;
  error = EAGAIN;
  return OpenStatus::Held;
}

}  // namespace

std::string ResolvePath(const std::string& name) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || Exists(path)) return path;

  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return path;
  // A folder named in another case is matched the same way.
  std::size_t dirEnd = dir.find_last_not_of('/');
  if (dirEnd != std::string::npos) {
    std::string parent = dir.substr(0, dirEnd + 1);
    if (!Exists(parent)) dir = ResolvePath(parent) + "/";
  }

  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return dir + base;
  // Several names that differ only in case: the first in byte order, so the
  // choice does not depend on the order of the directory.
  std::string best;
  while (struct dirent* entry = ::readdir(d)) {
    if (SameWordAnyCase(entry->d_name, base) && (best.empty() || best > entry->d_name)) {
      best = entry->d_name;
    }
  }
  ::closedir(d);
  return dir + (best.empty() ? base : best);
}

OpenStatus OpenFileToRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file, int& error) {
  int fd = -1;
  OpenStatus status = OpenLocked(name, share, 0, fd, error);
  if (status == OpenStatus::Ok) file = std::make_unique<PosixInputFile>(fd);
  return status;
}

OpenStatus PosixPlatform::OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                                   int& error) {
  return OpenFileToRead(name, share, file, error);
}

OpenStatus PosixPlatform::CreateIfMissing(const std::string& name, std::string_view content, int& error) {
  const std::string path = ResolvePath(name);
  if (!Exists(path)) {
    // A hard link puts the whole file under the name at once, and only when
    // no other copy was quicker.
    if (PlaceWholeFile(path, content, Placing::Link, error)) return OpenStatus::Ok;
    if (error == EEXIST) {  // another copy was quicker
      error = 0;
      return OpenStatus::Ok;
    }
    // Without hard links (some file systems) the file is created empty and
    // filled under its lock below; any other failure is final.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return OpenStatus::Failed;
  }
  int fd = -1;
  OpenStatus status = OpenLocked(name, Share::Exclusive, O_CREAT, fd, error);
  if (status != OpenStatus::Ok) {
    // A missing file that cannot be created (its folder is missing) is a failure.
    return status == OpenStatus::Missing ? OpenStatus::Failed : status;
  }
  struct stat st;
  bool ok = true;
  if (::fstat(fd, &st) != 0) {
    ok = false;
    error = errno;
  } else if (st.st_size == 0) {
    // An empty file is filled through a replacement, under the lock, so no
    // copy ever reads a half-written list.
    ok = PlaceWholeFile(path, content, Placing::Rename, error);
  }
  ::close(fd);
  if (ok) error = 0;
  return ok ? OpenStatus::Ok : OpenStatus::Failed;
}

bool PosixPlatform::ReplaceFile(const std::string& name, std::string_view content, int& error) {
  return PlaceWholeFile(ResolvePath(name), content, Placing::Rename, error);
}

OpenStatus PosixPlatform::AppendFile(const std::string& name, std::string_view content, int& error) {
  const std::string path = ResolvePath(name);
  struct stat named;
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    error = NotRegularError(named.st_mode);
    return OpenStatus::Failed;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return error == ENOENT ? OpenStatus::Missing : OpenStatus::Failed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = errno != 0 ? errno : EINVAL;
    ::close(fd);
    return OpenStatus::Failed;
  }
  // A second hang-up signal waits until the line is on the disk.
  const HangupSignalsHeld held;
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok ? OpenStatus::Ok : OpenStatus::Failed;
}

}  // namespace skarrow

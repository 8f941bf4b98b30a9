// A library that the tests preload (LD_PRELOAD) into the real door to watch
// what it does to the files of one folder, without changing the program:
//
//   SKARROW_FS_DIR=folder         the folder watched (absolute); nothing else is
//                                 touched
//   SKARROW_FS_LOG=file           every open, write, fsync, rename, link, unlink
//                                 and close of a file there is appended to `file`,
//                                 one line each (format below)
//   SKARROW_FS_FSYNC_DELAY_MS=n   each fsync of a file there first waits n ms, as
//                                 a slow disk does; the log then says
//                                 "fsync-begin" before the wait
//   SKARROW_FS_KEEP=folder        every file put in place as pedescor.dat (rename
//                                 or link) also gets a hard link in `folder`,
//                                 named "<monotonic ns>-<pid>", so each list the
//                                 score file ever held can be read afterwards
//
// Log lines: "<pid> <op> <fields>", paths absolute with the descriptor's real
// path for an open (links resolved), bytes <= 32, '%' and >= 127 as %XX:
//   open PATH FLAGS(hex) FD ERRNO       write FD RESULT HEXDATA
//   pwrite FD OFFSET RESULT HEXDATA     ftruncate FD LENGTH RESULT
//   fsync FD RESULT    fdatasync FD RESULT    fsync-begin FD
//   rename OLD NEW RESULT    link OLD NEW RESULT    unlink PATH RESULT
//   close FD           unmodelled CALL
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Real {
  int (*open)(const char*, int, ...) = nullptr;
  int (*openat)(int, const char*, int, ...) = nullptr;
  ssize_t (*write)(int, const void*, size_t) = nullptr;
  ssize_t (*pwrite)(int, const void*, size_t, off_t) = nullptr;
  int (*ftruncate)(int, off_t) = nullptr;
  int (*fsync)(int) = nullptr;
  int (*fdatasync)(int) = nullptr;
  int (*rename)(const char*, const char*) = nullptr;
  int (*renameat)(int, const char*, int, const char*) = nullptr;
  int (*renameat2)(int, const char*, int, const char*, unsigned) = nullptr;
  int (*link)(const char*, const char*) = nullptr;
  int (*linkat)(int, const char*, int, const char*, int) = nullptr;
  int (*unlink)(const char*) = nullptr;
  int (*unlinkat)(int, const char*, int) = nullptr;
  int (*close)(int) = nullptr;
};

constexpr int kMaxFd = 4096;

struct State {
  bool ready = false;
  Real real;
  std::string dir;  // watched folder, without a trailing slash
  int logFd = -1;
  long fsyncDelayMs = 0;
  std::string keep;
  bool watched[kMaxFd] = {};
};

State& S() {
  static State state;
  return state;
}

template <typename F>
void Resolve(F& slot, const char* name) {
  slot = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

State& Init() {
  State& s = S();
  if (s.ready) return s;
  s.ready = true;
  Real& r = s.real;
  Resolve(r.open, "open");
  Resolve(r.openat, "openat");
  Resolve(r.write, "write");
  Resolve(r.pwrite, "pwrite");
  Resolve(r.ftruncate, "ftruncate");
  Resolve(r.fsync, "fsync");
  Resolve(r.fdatasync, "fdatasync");
  Resolve(r.rename, "rename");
  Resolve(r.renameat, "renameat");
  Resolve(r.renameat2, "renameat2");
  Resolve(r.link, "link");
  Resolve(r.linkat, "linkat");
  Resolve(r.unlink, "unlink");
  Resolve(r.unlinkat, "unlinkat");
  Resolve(r.close, "close");
  if (const char* dir = std::getenv("SKARROW_FS_DIR")) {
    if (char* real = ::realpath(dir, nullptr)) {
      s.dir = real;
      std::free(real);
    }
  }
  if (const char* log = std::getenv("SKARROW_FS_LOG"); log != nullptr && !s.dir.empty()) {
    s.logFd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  }
  if (const char* delay = std::getenv("SKARROW_FS_FSYNC_DELAY_MS")) s.fsyncDelayMs = std::atol(delay);
  if (const char* keep = std::getenv("SKARROW_FS_KEEP")) s.keep = keep;
  return s;
}

std::string Absolute(const char* path) {
  std::string p = path;
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return p;
    p = std::string(cwd) + "/" + p;
  }
  // "/./" and a trailing "/." say nothing.
  for (std::size_t at; (at = p.find("/./")) != std::string::npos;) p.erase(at, 2);
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) p.erase(p.size() - 2);
  return p;
}

bool Inside(const State& s, const std::string& path) {
  if (s.dir.empty()) return false;
  return path == s.dir ||
         (path.size() > s.dir.size() && path.compare(0, s.dir.size(), s.dir) == 0 && path[s.dir.size()] == '/');
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c <= 32 || c == '%' || c >= 127) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Hex(const void* data, ssize_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (ssize_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out.empty() ? "-" : out;
}

void Log(State& s, const std::string& line) {
  if (s.logFd < 0) return;
  const int saved = errno;
  const std::string text = std::to_string(::getpid()) + " " + line + "\n";
  // One write per line, so the lines of several processes never mix.
  [[maybe_unused]] const ssize_t n = s.real.write(s.logFd, text.data(), text.size());
  errno = saved;
}

bool Watched(const State& s, int fd) { return fd >= 0 && fd < kMaxFd && s.watched[fd]; }

void Opened(State& s, const std::string& path, int flags, int fd) {
  const int error = fd < 0 ? errno : 0;
  std::string real = path;
  if (fd >= 0) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n > 0) real.assign(target, static_cast<std::size_t>(n));
  }
  if (!Inside(s, path) && !Inside(s, real)) return;
  if (fd >= 0 && fd < kMaxFd) s.watched[fd] = true;
  char fields[64];
  std::snprintf(fields, sizeof fields, " %x %d %d", static_cast<unsigned>(flags), fd, error);
  Log(s, "open " + Escaped(real) + fields);
  errno = error;
}

void Placed(State& s, const std::string& from, const std::string& to, bool before, int result) {
  // The keep folder gets each list as it is put in place under the score
  // file's name: a link taken while the update still holds its lock, so the
  // names sort in the order the lists were placed.
  if (s.keep.empty() || !Inside(s, to)) return;
  const std::size_t slash = to.find_last_of('/');
  if (to.compare(slash + 1, std::string::npos, "pedescor.dat") != 0) return;
  static std::string pendingName;
  if (before) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char name[64];
    std::snprintf(name, sizeof name, "/%020lld-%d", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                  static_cast<int>(::getpid()));
    pendingName = s.keep + name;
    const int saved = errno;
    if (s.real.link(from.c_str(), pendingName.c_str()) != 0) pendingName.clear();
    errno = saved;
    return;
  }
  if (result != 0 && !pendingName.empty()) {
    const int saved = errno;
    s.real.unlink(pendingName.c_str());
    errno = saved;
  }
  pendingName.clear();
}

int OpenMode(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = OpenMode(flags, args);
  va_end(args);
  State& s = Init();
  const int fd = s.real.open(path, flags, mode);
  Opened(s, Absolute(path), flags, fd);
  return fd;
}

// The same call under its large-file name.
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = OpenMode(flags, args);
  va_end(args);
  return open(path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = OpenMode(flags, args);
  va_end(args);
  State& s = Init();
  const int fd = s.real.openat(dirFd, path, flags, mode);
  if (dirFd == AT_FDCWD || path[0] == '/') {
    Opened(s, Absolute(path), flags, fd);
    return fd;
  }
  // A name in a folder the program holds open (the node folder): the
  // folder's path and the name.
  const int saved = errno;
  char link[64];
  char folder[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
  const ssize_t n = ::readlink(link, folder, sizeof folder - 1);
  errno = saved;
  if (n > 0) {
    Opened(s, std::string(folder, static_cast<std::size_t>(n)) + "/" + path, flags, fd);
  } else if (fd >= 0 && fd < kMaxFd) {
    Log(s, "unmodelled openat");
  }
  errno = saved;
  return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
  State& s = Init();
  const ssize_t n = s.real.write(fd, data, size);
  if (Watched(s, fd)) {
    const int saved = errno;
    Log(s, "write " + std::to_string(fd) + " " + std::to_string(n) + " " + Hex(data, n));
    errno = saved;
  }
  return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  State& s = Init();
  const ssize_t n = s.real.pwrite(fd, data, size, offset);
  if (Watched(s, fd)) {
    const int saved = errno;
    Log(s,
        "pwrite " + std::to_string(fd) + " " + std::to_string(offset) + " " + std::to_string(n) + " " + Hex(data, n));
    errno = saved;
  }
  return n;
}

int ftruncate(int fd, off_t length) {
  State& s = Init();
  const int r = s.real.ftruncate(fd, length);
  if (Watched(s, fd))
    Log(s, "ftruncate " + std::to_string(fd) + " " + std::to_string(length) + " " + std::to_string(r));
  return r;
}

int fsync(int fd) {
  State& s = Init();
  if (Watched(s, fd) && s.fsyncDelayMs > 0) {
    Log(s, "fsync-begin " + std::to_string(fd));
    // The whole delay, even when a signal handler returns in between.
    timespec left{static_cast<time_t>(s.fsyncDelayMs / 1000), (s.fsyncDelayMs % 1000) * 1000000L};
    const int saved = errno;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
  }
  const int r = s.real.fsync(fd);
  if (Watched(s, fd)) Log(s, "fsync " + std::to_string(fd) + " " + std::to_string(r));
  return r;
}

int fdatasync(int fd) {
  State& s = Init();
  const int r = s.real.fdatasync(fd);
  if (Watched(s, fd)) Log(s, "fdatasync " + std::to_string(fd) + " " + std::to_string(r));
  return r;
}

int rename(const char* from, const char* to) {
  State& s = Init();
  const std::string a = Absolute(from);
  const std::string b = Absolute(to);
  Placed(s, a, b, true, 0);
  const int r = s.real.rename(from, to);
  Placed(s, a, b, false, r);
  if (Inside(s, a) || Inside(s, b)) Log(s, "rename " + Escaped(a) + " " + Escaped(b) + " " + std::to_string(r));
  return r;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  State& s = Init();
  if ((fromDir == AT_FDCWD || from[0] == '/') && (toDir == AT_FDCWD || to[0] == '/')) return rename(from, to);
  Log(s, "unmodelled renameat");
  return s.real.renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  State& s = Init();
  if (flags == 0 && (fromDir == AT_FDCWD || from[0] == '/') && (toDir == AT_FDCWD || to[0] == '/')) {
    return rename(from, to);
  }
  Log(s, "unmodelled renameat2");
  return s.real.renameat2(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  State& s = Init();
  const std::string a = Absolute(from);
  const std::string b = Absolute(to);
  Placed(s, a, b, true, 0);
  const int r = s.real.link(from, to);
  Placed(s, a, b, false, r);
  if (Inside(s, a) || Inside(s, b)) Log(s, "link " + Escaped(a) + " " + Escaped(b) + " " + std::to_string(r));
  return r;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  State& s = Init();
  if (flags == 0 && (fromDir == AT_FDCWD || from[0] == '/') && (toDir == AT_FDCWD || to[0] == '/')) {
    return link(from, to);
  }
  Log(s, "unmodelled linkat");
  return s.real.linkat(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
  State& s = Init();
  const std::string a = Absolute(path);
  const int r = s.real.unlink(path);
  if (Inside(s, a)) Log(s, "unlink " + Escaped(a) + " " + std::to_string(r));
  return r;
}

int unlinkat(int dirFd, const char* path, int flags) {
  State& s = Init();
  if (flags == 0 && (dirFd == AT_FDCWD || path[0] == '/')) return unlink(path);
  Log(s, "unmodelled unlinkat");
  return s.real.unlinkat(dirFd, path, flags);
}

int close(int fd) {
  State& s = Init();
  const bool watched = Watched(s, fd);
  if (watched) s.watched[fd] = false;
  const int r = s.real.close(fd);
  if (watched) Log(s, "close " + std::to_string(fd));
  return r;
}

}  // extern "C"

#include "platform/posix/posix_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/line_transport.h"
#include "platform/posix/node_monitor.h"

namespace skarrow {

namespace {

constexpr int kWriteStallMs = 2000;

constexpr int kHangupSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

// The one process-wide state of the program. A signal handler can reach
// nothing else, so the flag, the wake-up pipe and the terminal settings to
// put back live here; only the handlers and the Console touch them.
struct LineGuard {
  volatile sig_atomic_t fd = -1;  // set last, once the rest is filled in
  bool tty = false;
  termios settings{};
  int flags = -1;
  volatile sig_atomic_t noDelay = -1;  // TCP_NODELAY as found; -1: not a TCP socket
};
struct SignalState {
  volatile sig_atomic_t hangups = 0;
  volatile sig_atomic_t firstHangup = 0;  // the signal that came first
  volatile sig_atomic_t ttyFd = -1;  // where `saved` goes back; -1: nothing to restore
  int wakeWrite = -1;
  termios saved{};
  LineGuard line[kLineGuardSlots];
  struct sigaction previousCrash[kCrashCount]{};
  volatile sig_atomic_t socketFolderFd = -1;  // set last, once the name is filled in
  char socketName[64] = {};
};
SignalState g_signals;

// The node's socket goes with the program, however it ends.
void RemoveSocketFile() {
  const int folder = g_signals.socketFolderFd;
  if (folder >= 0) ::unlinkat(folder, g_signals.socketName, 0);
}

void RestoreTerminal() {
  const int fd = g_signals.ttyFd;
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_signals.saved);
  for (const LineGuard& guard : g_signals.line) {
    const int lineFd = guard.fd;
    if (lineFd < 0) continue;
    if (guard.tty) ::tcsetattr(lineFd, TCSANOW, &guard.settings);
    if (guard.flags != -1) ::fcntl(lineFd, F_SETFL, guard.flags);
    const int noDelay = guard.noDelay;
    if (noDelay != -1) ::setsockopt(lineFd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  }
}

// SIGHUP, SIGTERM, SIGINT: the first one is a lost carrier, which the program
// notices at its next key test or wait and leaves through its exit routine. A
// second one means the other side will not wait: the terminal is put back and
// the program ends at once (still with exit code 0).
void OnHangup(int number) {
  const int savedErrno = errno;
  if (g_signals.hangups > 0) {
    RestoreTerminal();
    RemoveSocketFile();
    ::_exit(0);
  }
  g_signals.hangups = 1;
  g_signals.firstHangup = number;
  if (g_signals.wakeWrite >= 0) {
    const char byte = 'h';
    [[maybe_unused]] const ssize_t n = ::write(g_signals.wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// A crash still leaves the sysop a usable terminal; the signal then goes on
// to whoever handled it before (the sanitizers' reports, a core dump).
void OnCrash(int signal) {
  RestoreTerminal();
  RemoveSocketFile();
  for (std::size_t i = 0; i < kCrashCount; ++i) {
    if (kCrashSignals[i] == signal) ::sigaction(signal, &g_signals.previousCrash[i], nullptr);
  }
  ::raise(signal);
}

void InstallSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  // A BBS may limit its doors' files (ulimit -f): a write past the limit then
  // fails with EFBIG, as one on a full disk fails with ENOSPC, and the score
  // update and the log report it, instead of the signal ending the door in
  // the middle of a visit.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction hangup {};
  hangup.sa_handler = OnHangup;
  ::sigemptyset(&hangup.sa_mask);
  for (int s : kHangupSignals) ::sigaddset(&hangup.sa_mask, s);
  hangup.sa_flags = 0;  // no SA_RESTART: a sleep or poll ends at once
  for (int s : kHangupSignals) ::sigaction(s, &hangup, nullptr);

  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  ::sigemptyset(&crash.sa_mask);
  crash.sa_flags = 0;
  for (std::size_t i = 0; i < kCrashCount; ++i) ::sigaction(kCrashSignals[i], &crash, &g_signals.previousCrash[i]);
}

// Whether standard output is a terminal that leaves "\n" alone.
bool ScreenNeedsCrLf() {
  termios t{};
  if (::tcgetattr(1, &t) != 0) return false;
  return (t.c_oflag & OPOST) == 0 || (t.c_oflag & ONLCR) == 0;
}

void WriteAll(const char* data, std::size_t size, bool& live) {
  int stalledMs = 0;
  while (size > 0 && live) {
    const ssize_t n = ::write(1, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalledMs < kWriteStallMs) {
      pollfd p{1, POLLOUT, 0};
      ::poll(&p, 1, 100);
      stalledMs += 100;
      continue;
    }
    // The screen is gone (closed, hung up) or stuck: the sysop's copy is
    // given up rather than holding the caller's game.
    live = false;
  }
}

// A door started with standard input, output or error closed would find the
// next descriptors it opens (its wake-up pipe, a file) in their place: its
// screen would go into its own pipe and every wait would find it readable.
// Each closed one gets /dev/null instead, before anything else is opened.
void OccupyClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0) return;  // nothing better to put there
    if (null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

}  // namespace

bool LocaleIsUtf8() {
  // The locale's own character set, without changing the program's locale.
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale != static_cast<locale_t>(nullptr)) {
    const bool utf8 = NamesUtf8(::nl_langinfo_l(CODESET, locale));
    ::freelocale(locale);
    return utf8;
  }
  // The locale named in the environment is not installed: go by its name.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return NamesUtf8(value);
  }
  return false;
}

void GuardLineDescriptor(int slot, int fd, bool tty, const termios& settings, int flags) {
  LineGuard& guard = g_signals.line[slot];
  guard.fd = -1;
  guard.tty = tty;
  guard.settings = settings;
  guard.flags = flags;
  guard.noDelay = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard.fd = fd;
}

void GuardLineNoDelay(int slot, int noDelay) { g_signals.line[slot].noDelay = noDelay; }

void UnguardLineDescriptor(int slot) { g_signals.line[slot].fd = -1; }

HangupSignalsHeld::HangupSignalsHeld() {
  sigset_t held;
  ::sigemptyset(&held);
  for (int s : kHangupSignals) ::sigaddset(&held, s);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

HangupSignalsHeld::~HangupSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void GuardSocketFile(int folderFd, const std::string& name) {
  g_signals.socketFolderFd = -1;
  if (name.size() >= sizeof g_signals.socketName) return;
  std::memcpy(g_signals.socketName, name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_signals.socketFolderFd = folderFd;
}

void UnguardSocketFile() { g_signals.socketFolderFd = -1; }

int64_t MonotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

PosixPlatform::Console::Console() {
  OccupyClosedStandardDescriptors();
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = fds[0];
    g_signals.wakeWrite = fds[1];
  }
  InstallSignals();

  termios saved{};
  if (::isatty(0) == 1 && ::tcgetattr(0, &saved) == 0) {
    g_signals.saved = saved;
    g_signals.ttyFd = 0;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(0, TCSANOW, &raw);
    keyboardLive = true;
  }
  // Only a terminal gets the glyphs; a file or pipe takes the CP437 bytes.
  textMode.crlf = ScreenNeedsCrLf();
  screenTerminal = ::isatty(1) == 1;
  textMode.utf8 = screenTerminal && LocaleIsUtf8();
  // A terminal that is not UTF-8 takes bytes 128-159 as C1 controls, so no
  // byte of a map, a name or the score table may reach it raw there. A file
  // or pipe (a BBS that captures or relays the local screen) may be shown on
  // such a terminal later: it gets the same letters.
  textMode.c1Controls = !textMode.utf8;
  // Whatever shows the local copy (a terminal, or a log replayed on one later)
  // shows it as the DOS screen it was written for.
  textMode.homeOnClear = true;
}

PosixPlatform::Console::~Console() {
  Restore();
  const int wake = g_signals.wakeWrite;
  g_signals.wakeWrite = -1;
  if (wake >= 0) ::close(wake);
  if (wakeRead >= 0) ::close(wakeRead);
}

void PosixPlatform::Console::Restore() {
  if (g_signals.ttyFd < 0) return;
  ::tcsetattr(g_signals.ttyFd, TCSADRAIN, &g_signals.saved);
  g_signals.ttyFd = -1;
}

void PosixPlatform::Console::HandOverKeyboard() {
  Restore();
  keyboardLive = false;
  keys.clear();
  decoder = KeyDecoder{};
}

void PosixPlatform::Console::HandOverScreen() { screenLive = false; }

bool PosixPlatform::Console::Hangup() const { return g_signals.hangups != 0; }

std::string PosixPlatform::HangupSignalName() {
  switch (g_signals.firstHangup) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return std::string();
  }
}

int PosixPlatform::Console::EscapeDueInMs() const {
  if (!decoder.Pending()) return -1;
  const int64_t left = escapeDueMs - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void PosixPlatform::Console::Pump() {
  while (keyboardLive && keys.size() < kKeyQueueLimit) {
    pollfd p{0, POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) break;
    if (ready < 0 || (p.revents & POLLIN) == 0) {
      keyboardLive = false;  // POLLHUP, POLLERR, POLLNVAL: the terminal is gone
      break;
    }
    uint8_t buffer[256];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      keyboardLive = false;  // end of file or EIO: no more keys, ever
      break;
    }
    for (ssize_t i = 0; i < n; ++i) decoder.Feed(buffer[i], keys);
    escapeDueMs = MonotonicMs() + kEscapeWaitMs;
  }
  if (decoder.Pending() && (!keyboardLive || MonotonicMs() >= escapeDueMs)) decoder.Expire(keys);
}

PosixPlatform::PosixPlatform() : console_(std::make_unique<Console>()) {}

PosixPlatform::~PosixPlatform() = default;

void PosixPlatform::Console::WriteHeldText() {
  if (held.empty()) return;
  std::string text;
  text.swap(held);
  if (!screenLive) return;
  if (textMode.Translates()) text = LocalText(text, textMode);
  WriteAll(text.data(), text.size(), screenLive);
}

void PosixPlatform::WriteLocal(std::string_view bytes) {
  if (bytes.empty()) return;
  // The sysop's monitor sees the local screen also when no console shows it.
  if (monitor_) monitor_->Mirror(bytes);
  if (!console_->screenLive) return;
  // What the program writes between two waits goes to the terminal in one
  // write at the next wait, so that the sysop's terminal draws each screen
  // update at once (and a slow one is not asked a hundred times a tick).
  // Start-up's lines wait the same way, and with the caller on standard
  // input/output they are dropped when the line is chosen: they would
  // otherwise reach the caller's screen.
  console_->held.append(bytes);
  // A screen update is a few kilobytes; anything this long goes out now.
  constexpr std::size_t kHoldLimit = 64 * 1024;
  if (console_->held.size() > kHoldLimit) console_->WriteHeldText();
}

void PosixPlatform::PumpKeys() {
  console_->Pump();
  if (monitor_) monitor_->ExpireEscape(console_->keys);
}

bool PosixPlatform::LocalKeyWaiting() {
  PumpKeys();
  return !console_->keys.empty();
}

uint8_t PosixPlatform::ReadLocalKey() {
  if (console_->keys.empty()) PumpKeys();
  if (console_->keys.empty()) return 0;
  const uint8_t key = console_->keys.front();
  console_->keys.pop_front();
  return key;
}

bool PosixPlatform::LocalScreenSeen() {
  // A log or a pipe is no one's screen; a sysop's monitor attached to the
  // node is.
  return (console_->screenLive && console_->screenTerminal) || (monitor_ && monitor_->Watched());
}

bool PosixPlatform::HangupPending() {
  // With the carrier watchdog on, a lost carrier counts as a hang-up too.
  return console_->Hangup() || (line_ && line_->WatchdogTripped());
}

void PosixPlatform::Terminate(int code) {
  console_->WriteHeldText();
  // The monitors get the last of the screen, then the socket goes.
  if (monitor_) monitor_->Close("The node has ended.");
  if (line_) line_->Release();
  console_->Restore();
  std::exit(code);
}

}  // namespace skarrow

#include "node_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "node_list.h"
#include "platform/posix/posix_console.h"
#include "text/monitor_protocol.h"
#include "text/screen_size.h"

namespace skarrow {

namespace {

// Keys that the node has not taken yet wait here, up to this much; more is
// dropped rather than holding the screen back.
constexpr std::size_t kPendingKeysLimit = 4096;

// Set by the signals that end a watch (a signal handler can reach nothing
// else); the loop looks at it after every wait.
volatile sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

void CatchSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  ::sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;  // no SA_RESTART: the wait ends at once
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) ::sigaction(s, &stop, nullptr);
}

bool WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      if (g_stop) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The sysop's terminal in raw mode while the node is watched (every key goes
// to the node as it is typed), put back as it was at the end.
class RawTerminal {
 public:
  RawTerminal() {
    if (::isatty(0) != 1 || ::tcgetattr(0, &saved_) != 0) return;
    termios raw = saved_;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = ::tcsetattr(0, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (raw_) ::tcsetattr(0, TCSADRAIN, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  bool raw_ = false;
};

}  // namespace

NodeView::NodeView(bool utf8, int rows, std::string notice)
    : rows_(rows), notice_(std::move(notice)), painter_(utf8) {}

std::string NodeView::Take(std::string_view bytes) {
  std::string out;
  if (ended_) return out;
  inbox_.append(bytes);
  std::size_t at = 0;
  bool drawn = false;
  for (std::size_t length = FrameLength(std::string_view(inbox_).substr(at));
       length > 0 && at + length <= inbox_.size() && !ended_;
       length = FrameLength(std::string_view(inbox_).substr(at))) {
    const std::string_view payload = std::string_view(inbox_).substr(at + kFrameHeader, length - kFrameHeader);
    if (inbox_[at] == kFrameData) {
      model_.Feed(payload);
      drawn = true;
    } else if (inbox_[at] == kFrameNotice) {
      lastWord_ = std::string(payload);
      ended_ = true;
    }
    at += length;
  }
  inbox_.erase(0, at);
  if (!drawn) return out;
  out = painter_.Paint(model_);
  if (rows_ > kRows && !noticeShown_) {
    // Below the node's rows, after the first paint has cleared the terminal.
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[0m" + notice_;
    painter_.Disturbed();
    out += painter_.Paint(model_);
    noticeShown_ = true;
  }
  return out;
}

std::string WatchEndLine(const std::string& lastWord, bool detached, const std::string& name, bool utf8) {
  if (!lastWord.empty()) return "skarrow-monitor: " + Shown(lastWord, utf8, 200) + "\n";
  if (detached) return "skarrow-monitor: detached from " + name + ".\n";
  return "skarrow-monitor: " + name + " has closed the connection.\n";
}

int WatchNode(int fd, std::string rest, const std::string& name, bool keyboard) {
  const bool utf8 = LocaleIsUtf8();
  winsize size{};
  const bool sized = ::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0;
  if (sized && (size.ws_row < kRows || size.ws_col < kColumns)) {
    std::fprintf(stderr,
                 "skarrow-monitor: this terminal is %dx%d; the node's screen is %dx%d, and its last row holds the "
                 "sysop's bar\n",
                 size.ws_col, size.ws_row, kColumns, kRows);
  }
  const std::string notice =
      "skarrow-monitor: " + name + (keyboard ? ", with the keyboard." : ", view only.") + " Ctrl-] detaches.";
  std::printf("%s\n", notice.c_str());
  std::fflush(stdout);
  // A taller terminal keeps the node's 25 rows on top and the notice below them.
  const int rows = sized ? size.ws_row : kRows;
  CatchSignals();

  std::string lastWord;
  bool detached = false;
  {
    RawTerminal raw;
    const bool stdinTerminal = ::isatty(0) == 1;
    bool stdinOpen = true;
    NodeView view(utf8, rows, notice);
    // The answer may have come with frames.
    std::string pending;  // keys for the node
    bool ended = false;
    std::string incoming = std::move(rest);
    while (!ended && !detached && !g_stop) {
      if (!WriteOut(view.Take(incoming))) detached = true;
      incoming.clear();
      ended = ended || view.Ended();
      if (ended || detached) break;
      pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0},
                       {stdinOpen ? 0 : -1, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;  // a signal: the loop looks at it
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) ended = true;
        if (n > 0) incoming.assign(buffer, static_cast<std::size_t>(n));
      }
      if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          // The terminal has gone: the sysop has gone. Keys from a file or
          // a pipe simply end.
          if (stdinTerminal) detached = true;
          stdinOpen = false;
        }
        for (ssize_t i = 0; i < n && !detached; ++i) {
          if (static_cast<uint8_t>(buffer[i]) == kDetachKey) {
            detached = true;
          } else if (keyboard && pending.size() < kPendingKeysLimit) {
            pending.push_back(buffer[i]);
          }
        }
      }
      if (!pending.empty()) {
        const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
      }
    }
    if (g_stop) detached = true;
    lastWord = view.LastWord();
    // The terminal as the shell had it: plain pen, whole screen, cursor on.
    WriteOut("\x1b[0m\x1b[?25h\x1b[" + std::to_string(rows) + ";1H\r\n");
  }
  ::close(fd);
  std::fputs(WatchEndLine(lastWord, detached, name, utf8).c_str(), stdout);
  return 0;
}

}  // namespace skarrow

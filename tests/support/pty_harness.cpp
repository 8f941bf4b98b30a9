#include "support/pty_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/loopback.h"
#include "text/local_text.h"
#include "text/screen_size.h"
#include "text/telnet.h"

namespace skarrow {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The emulator's answers to terminal queries are not wanted by anyone.
void DropOutput(const char*, size_t, void*) {}


std::string ScreenCell(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
  return text.empty() ? std::string(" ") : text;
}

std::string RowText(VTermScreen* screen, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) text += ScreenCell(screen, column, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenTextOf(VTermScreen* screen) {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    if (row > 0) text += '\n';
    text += RowText(screen, row);
  }
  return text;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty() && fd >= 0) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Feeds the emulator until `text` shows on `screen`; then lets the rest of the
// same frame arrive (the program writes a frame in many small pieces) before
// the test looks at other cells.
template <typename Impl>
bool WaitForTextIn(Impl& impl, std::string_view text, int timeoutMs) {
  const int64_t due = NowMs() + timeoutMs;
  for (;;) {
    if (ScreenTextOf(impl.screen).find(text) != std::string::npos) {
      const int64_t settle = NowMs() + 500;
      while (impl.ReadSome(60) && NowMs() < settle) {
      }
      return true;
    }
    const int64_t left = due - NowMs();
    if (left <= 0) return false;
    impl.ReadSome(static_cast<int>(left < 50 ? left : 50));
  }
}

template <typename Impl>
void PumpFor(Impl& impl, int ms) {
  const int64_t due = NowMs() + ms;
  for (int64_t left = ms; left > 0; left = due - NowMs()) impl.ReadSome(static_cast<int>(left));
}

}  // namespace

struct PtySession::Impl {
  int master = -1;
  int slave = -1;
  pid_t pid = -1;
  bool reaped = false;
  int exitCode = -1;
  termios before{};
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string output;
  bool utf8 = true;
  std::string carry;  // the first bytes of a UTF-8 character whose rest is to come

  // Reads what the program wrote within `timeoutMs` (0: only what is there).
  // Feeds what the program wrote within `timeoutMs` to the emulator; true
  // when something arrived.
  bool ReadSome(int timeoutMs) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(n));
    // The emulator takes a character split between two reads as two bad
    // ones, so the start of one waits for its rest.
    std::string bytes = carry + std::string(buffer, static_cast<std::size_t>(n));
    carry = utf8 ? bytes.substr(bytes.size() - IncompleteUtf8Tail(bytes)) : std::string();
    vterm_input_write(vt, bytes.data(), bytes.size() - carry.size());
    return true;
  }

  void Reap(int options) {
    if (reaped || pid <= 0) return;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, options);
    if (r != pid) return;
    reaped = true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string CellText(int column, int row) const {
    return ScreenCell(screen, column, row);
  }
};

PtySession::PtySession(const std::string& binary, const std::vector<std::string>& args, const std::string& workdir,
                       Console console, const std::vector<std::string>& env)
    : impl_(new Impl) {
  const bool utf8 = console == Console::Utf8;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (::openpty(&impl_->master, &impl_->slave, nullptr, nullptr, &size) != 0) {
    delete impl_;
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(impl_->master, F_SETFD, FD_CLOEXEC);
  ::fcntl(impl_->slave, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(impl_->slave, &impl_->before);

  impl_->utf8 = utf8;
  impl_->vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(impl_->vt, utf8 ? 1 : 0);
  vterm_output_set_callback(impl_->vt, DropOutput, nullptr);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);

  std::vector<std::string> argvStrings{binary};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The environment is made before the fork: a test that drives sessions
  // from several threads must not allocate in the child.
  std::vector<std::string> settings{"TERM=xterm", std::string("LANG=") + (utf8 ? "C.UTF-8" : "C"),
                                    std::string("LC_ALL=") + (utf8 ? "C.UTF-8" : "C")};
  settings.insert(settings.end(), env.begin(), env.end());
  // A door in a test logs nowhere unless the test names a log (also when the
  // test program runs outside ctest, as the long forms in bench/ do).
  if (std::getenv("SKARROW_LOG") == nullptr &&
      std::none_of(settings.begin(), settings.end(), [](const std::string& s) { return s.rfind("SKARROW_LOG=", 0) == 0; })) {
    settings.emplace_back("SKARROW_LOG=none");
  }
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
      return setting.compare(0, setting.find('='), name) == 0;
    });
    if (!replaced) envStrings.emplace_back(entry);
  }
  envStrings.insert(envStrings.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  impl_->pid = ::fork();
  if (impl_->pid == 0) {
    ::setsid();
    ::ioctl(impl_->slave, TIOCSCTTY, 0);
    ::dup2(impl_->slave, 0);
    ::dup2(impl_->slave, 1);
    ::dup2(impl_->slave, 2);
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  if (impl_->pid > 0 && !impl_->reaped) {
    ::kill(impl_->pid, SIGKILL);
    impl_->Reap(0);
  }
  if (impl_->vt != nullptr) vterm_free(impl_->vt);
  if (impl_->master >= 0) ::close(impl_->master);
  if (impl_->slave >= 0) ::close(impl_->slave);
  delete impl_;
}

void PtySession::Send(std::string_view bytes) {
  WriteAll(impl_->master, bytes);
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitForTextIn(*impl_, text, timeoutMs);
}

void PtySession::Pump(int ms) {
  PumpFor(*impl_, ms);
}

std::string PtySession::Row(int row) const {
  return RowText(impl_->screen, row);
}

std::string PtySession::ScreenText() const {
  return ScreenTextOf(impl_->screen);
}

std::string PtySession::Cell(int column, int row) const { return impl_->CellText(column, row); }

bool PtySession::Reverse(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row, column}, &cell);
  return cell.attrs.reverse != 0;
}

int PtySession::WaitExit(int timeoutMs) {
  const int64_t due = NowMs() + timeoutMs;
  for (;;) {
    // Keep reading, so a program that still writes is never blocked by a full pty.
    impl_->ReadSome(0);
    impl_->Reap(WNOHANG);
    if (impl_->reaped) {
      impl_->ReadSome(0);
      return impl_->exitCode;
    }
    if (NowMs() >= due) return -1;
    impl_->ReadSome(20);
  }
}

bool PtySession::TerminalRestored() const {
  termios now{};
  if (::tcgetattr(impl_->slave, &now) != 0) return false;
  return SameTermios(impl_->before, now);
}

const std::string& PtySession::Output() const { return impl_->output; }

int PtySession::Pid() const { return impl_->pid; }

void PtySession::HangUp() {
  if (impl_->master >= 0) ::close(impl_->master);
  impl_->master = -1;
}


void PtySession::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(impl_->master, TIOCSWINSZ, &size);
}

struct CallerTerminal::Impl {
  Kind kind = Kind::Pty;
  int fd = -1;      // the caller's end
  int doorFd = -1;  // the door's end as the test holds it
  std::string slavePath;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  std::string output;
  TelnetDecoder telnet;

  bool ReadSome(int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    output.append(bytes);
    if (kind == Kind::Telnet) {
      std::string data;
      std::string answers;  // a client's answers are not needed here
      telnet.Feed(bytes, data, answers);
      vterm_input_write(vt, data.data(), data.size());
    } else {
      vterm_input_write(vt, buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
};

CallerTerminal::CallerTerminal(Kind kind) : impl_(new Impl) {
  impl_->kind = kind;
  if (kind == Kind::Pty) {
    char name[256];
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    if (::openpty(&impl_->fd, &impl_->doorFd, name, nullptr, &size) != 0) {
      delete impl_;
      throw std::runtime_error("openpty failed");
    }
    impl_->slavePath = name;
    // The door opens the slave by its name; it must not inherit either end.
    ::fcntl(impl_->fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(impl_->doorFd, F_SETFD, FD_CLOEXEC);
  } else {
    sockaddr_in address{};
    const int listener = LoopbackListener(address, SOCK_CLOEXEC);
    if (listener < 0) {
      delete impl_;
      throw std::runtime_error("no loopback listener");
    }
    impl_->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        impl_->fd >= 0 && ::connect(impl_->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The door's end is inherited by the program: no close-on-exec.
    impl_->doorFd = connected ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    if (impl_->doorFd < 0) {
      if (impl_->fd >= 0) ::close(impl_->fd);
      delete impl_;
      throw std::runtime_error("no loopback connection");
    }
  }
  impl_->vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(impl_->vt, 0);  // the caller's terminal takes the bytes as they are
  vterm_output_set_callback(impl_->vt, DropOutput, nullptr);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
}

CallerTerminal::~CallerTerminal() {
  if (impl_->vt != nullptr) vterm_free(impl_->vt);
  for (int fd : {impl_->fd, impl_->doorFd}) {
    if (fd >= 0) ::close(fd);
  }
  delete impl_;
}

std::string CallerTerminal::LineOption() const {
  if (impl_->kind == Kind::Pty) return "/T" + impl_->slavePath;
  return "/H" + std::to_string(impl_->doorFd);
}

int CallerTerminal::DoorEnd() const { return impl_->doorFd; }

void CallerTerminal::CloseDoorEnd() {
  if (impl_->doorFd >= 0) ::close(impl_->doorFd);
  impl_->doorFd = -1;
}

void CallerTerminal::Send(std::string_view bytes) {
  // A terminal goes on showing what arrives while it sends, so a long paste
  // never waits on a door that waits for its own output to be taken. A door
  // that takes nothing for a few seconds ends the sending.
  const int fd = impl_->fd;
  const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  while (!bytes.empty()) {
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 3000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    if ((p.revents & POLLIN) != 0) impl_->ReadSome(0);
    if ((p.revents & POLLOUT) == 0) continue;
    const ssize_t n = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 16));
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR && errno != EAGAIN) break;
  }
  ::fcntl(fd, F_SETFL, flags);
}

bool CallerTerminal::WaitForText(std::string_view text, int timeoutMs) {
  return WaitForTextIn(*impl_, text, timeoutMs);
}

void CallerTerminal::Pump(int ms) {
  PumpFor(*impl_, ms);
}

std::string CallerTerminal::Row(int row) const {
  return RowText(impl_->screen, row);
}

std::string CallerTerminal::ScreenText() const {
  return ScreenTextOf(impl_->screen);
}

const std::string& CallerTerminal::Output() const { return impl_->output; }

void CallerTerminal::HangUp() {
  if (impl_->fd >= 0) ::close(impl_->fd);
  impl_->fd = -1;
}

void CallerTerminal::Reset() {
  if (impl_->fd >= 0) {
    // No lingering: the close sends RST instead of FIN.
    const linger now{1, 0};
    ::setsockopt(impl_->fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  HangUp();
}

int CallerTerminal::DoorFd() const { return impl_->doorFd; }

std::vector<std::string> NodeFolderSockets(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name != "numbers") names.push_back(name);
  }
  return names;
}

std::vector<std::string> FsWatchEnv(const std::string& dir, std::vector<std::string> settings) {
  settings.push_back("LD_PRELOAD=" SKARROW_FS_SHIM);
  settings.push_back("SKARROW_FS_DIR=" + dir);
  // A door built with AddressSanitizer wants its runtime first among the
  // libraries; the watcher comes before it and leaves its calls alone.
  const char* asan = std::getenv("ASAN_OPTIONS");
  settings.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                     "verify_asan_link_order=0");
  return settings;
}

ScratchDir::ScratchDir(const std::string& name)
    : path_(std::string(SKARROW_BUILD_DIR) + "/scratch/" + name + "-" + std::to_string(::getpid())) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, std::string_view content) const {
  const std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ScratchDir::Read(const std::string& name) const {
  return ReadWholeFile((std::filesystem::path(path_) / name).string());
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace skarrow

#include "platform/posix/line_transport.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_console.h"

namespace skarrow {

namespace {

// A write that makes no progress for this long is given up (the bytes are
// dropped, as a FOSSIL's send time-out drops them).
constexpr int kSendStallMs = 3000;
// Draining waits at most this long for the output to leave.
constexpr int kDrainLimitMs = 5000;
constexpr int kDrainStepMs = 5;
// At the end of the visit the other side gets at most this long to take the
// last screen.
constexpr int kLastScreenMs = 2000;
// A pty tells its slave nothing of what the master has read (its output
// queue always reads 0), so the door leaves the reader (telnetd, the BBS) this
// moment to take the last screen before its end is noticed there: telnetd,
// for one, throws away what it has not read yet once the door has ended.
constexpr int kPtyHandOverMs = 500;
// The caller's typed-ahead bytes, held as a FOSSIL's receive buffer holds
// them: what arrives while it is full is dropped. 1 KB is far more than a
// caller types ahead (a full name is 21 keys, auto-repeat some 30 keys a
// second) and holds a short paste into the chat, yet a flood of pasted text
// leaves at most this many stale keys behind, so the next real key is
// answered within moments and the sysop's screen is not flooded.
constexpr std::size_t kReceiveBuffer = 1024;
// At most this much is read from the line at one look; a flood that keeps
// coming waits in the kernel for the next look, so the game keeps its pace.
constexpr std::size_t kReadPerLook = 64 * 1024;
// Output is written once this much is queued, and at every flush point.
constexpr std::size_t kOutboxLimit = 8192;

// Errors after which the other end is gone for good.
bool LineLost(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ETIMEDOUT ||
         error == EBADF || error == ENXIO;
}

bool IsTcpSocket(int fd) {
  int domain = 0;
  int type = 0;
  socklen_t size = sizeof domain;
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return false;
  size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return false;
  return (domain == AF_INET || domain == AF_INET6) && type == SOCK_STREAM;
}

bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The slave side of a Unix 98 pty (/dev/pts/N).
bool IsPtySlave(int fd) {
  constexpr unsigned kPtySlaveMajorFirst = 136;
  constexpr unsigned kPtySlaveMajorLast = 143;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned major = ::major(st.st_rdev);
  return major >= kPtySlaveMajorFirst && major <= kPtySlaveMajorLast;
}

// Raw 8-bit mode at the speed the line already has.
termios RawMode(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                       IXANY | INPCK);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Why inherited descriptor `fd` cannot be the caller's line, or empty. The
// program's own are refused as a descriptor that is not open is; a socket
// that is listening or not connected (a BBS that passes the wrong one) is
// named as such rather than found to have lost its carrier at once.
std::string InheritedProblem(int fd) {
  const std::string name = "descriptor " + std::to_string(fd) + ": ";
  switch (DescribeInheritedDescriptor(fd)) {
    case DescriptorKind::NotOpen:
      return name + std::strerror(EBADF);
    case DescriptorKind::ListeningSocket:
      return name + "a listening socket, not a connection";
    case DescriptorKind::UnconnectedSocket:
      return name + "a socket that is not connected";
    case DescriptorKind::TcpSocket:
    case DescriptorKind::OtherSocket:
    case DescriptorKind::NotSocket:
      break;
  }
  return std::string();
}

}  // namespace

DescriptorKind DescribeInheritedDescriptor(int fd) {
  const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFD);
  if (flags < 0 || (flags & FD_CLOEXEC) != 0) return DescriptorKind::NotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return DescriptorKind::NotOpen;
  if (!S_ISSOCK(st.st_mode)) return DescriptorKind::NotSocket;
  int listening = 0;
  socklen_t size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
    return DescriptorKind::ListeningSocket;
  }
  sockaddr_storage address{};
  socklen_t addressSize = sizeof address;
  int type = 0;
  size = sizeof type;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0 ||
      ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    return DescriptorKind::OtherSocket;
  }
  if (type == SOCK_STREAM || type == SOCK_SEQPACKET) {
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 && errno == ENOTCONN) {
      return DescriptorKind::UnconnectedSocket;
    }
  }
  const bool internet = address.ss_family == AF_INET || address.ss_family == AF_INET6;
  return internet && type == SOCK_STREAM ? DescriptorKind::TcpSocket : DescriptorKind::OtherSocket;
}

LineTransport::LineTransport(const LineChoice& choice, int wakeFd)
    : kind_(choice.kind), wakeFd_(wakeFd), rlogin_(choice.rlogin) {
  switch (choice.kind) {
    case LineKind::StandardIo:
      readFd_ = 0;
      writeFd_ = 1;
      break;
    case LineKind::InheritedDescriptor:
      readFd_ = writeFd_ = choice.descriptor;
      problem_ = InheritedProblem(choice.descriptor);
      if (!problem_.empty()) return;
      break;
    case LineKind::SerialDevice:
      // Non-blocking, so a port without carrier does not hold the open.
      readFd_ = writeFd_ = ::open(choice.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (readFd_ < 0) {
        problem_ = choice.device + ": " + std::strerror(errno);
        return;
      }
      ownsFd_ = true;
      if (::isatty(readFd_) != 1) {
        problem_ = choice.device + ": not a serial device";
        return;
      }
      break;
  }
  for (int fd : {readFd_, writeFd_}) {
    if (fd < 0 || ::fcntl(fd, F_GETFL) < 0) {
      problem_ = "descriptor " + std::to_string(fd) + ": " + std::strerror(fd < 0 ? EBADF : errno);
      return;
    }
  }
  // Both are saved before either is changed: standard input and output are
  // often the same terminal, and each must go back to what the BBS left.
  Save(0, readFd_);
  if (writeFd_ != readFd_) Save(1, writeFd_);
  for (const Saved& saved : saved_) TakeOver(saved);
  writeIsTty_ = ::isatty(writeFd_) == 1;
  writeIsSocket_ = IsSocket(writeFd_);
  writeIsPty_ = writeIsTty_ && IsPtySlave(writeFd_);
  const bool tcp = IsTcpSocket(readFd_) && readFd_ == writeFd_;
  telnet_ = tcp && !rlogin_;
  urgent_ = tcp && rlogin_;
  if (tcp) {
    // Keys and frames go out at once rather than waiting for the last ACK.
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    if (::getsockopt(readFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size) == 0) {
      savedNoDelay_ = noDelay;
      GuardLineNoDelay(0, noDelay);
      const int on = 1;
      ::setsockopt(readFd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (telnet_) outbox_ = TelnetOpening();
  }
  int lines = 0;
  modemLines_ = kind_ == LineKind::SerialDevice && ReadModemLines(lines);
  usable_ = true;
  Flush();
}

LineTransport::~LineTransport() { Release(); }

void LineTransport::Save(int slot, int fd) {
  Saved& saved = saved_[slot];
  saved.fd = fd;
  saved.flags = ::fcntl(fd, F_GETFL);
  saved.tty = ::isatty(fd) == 1 && ::tcgetattr(fd, &saved.settings) == 0;
  GuardLineDescriptor(slot, fd, saved.tty, saved.settings, saved.flags);
}

void LineTransport::TakeOver(const Saved& saved) {
  if (saved.fd < 0) return;
  if (saved.tty) {
    const termios raw = RawMode(saved.settings);
    ::tcsetattr(saved.fd, TCSANOW, &raw);
  }
  if (saved.flags != -1) ::fcntl(saved.fd, F_SETFL, saved.flags | O_NONBLOCK);
}

void LineTransport::Release() {
  if (released_) return;
  Flush();
  AwaitTaken();
  released_ = true;
  if (!usable_) {
    if (ownsFd_ && readFd_ >= 0) ::close(readFd_);
    return;
  }
  if (savedNoDelay_ >= 0) ::setsockopt(readFd_, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
  for (int slot = 1; slot >= 0; --slot) {
    const Saved& saved = saved_[slot];
    if (saved.fd < 0) continue;
    if (saved.tty) ::tcsetattr(saved.fd, TCSANOW, &saved.settings);
    if (saved.flags != -1) ::fcntl(saved.fd, F_SETFL, saved.flags);
    UnguardLineDescriptor(slot);
  }
  if (ownsFd_) {
    // Output still stuck in the port (a modem that holds CTS low) would make
    // close() wait for it; it is discarded instead.
    int pending = 0;
    if (::ioctl(readFd_, TIOCOUTQ, &pending) == 0 && pending > 0) ::tcflush(readFd_, TCOFLUSH);
    ::close(readFd_);
  }
}

void LineTransport::Send(uint8_t byte) {
  if (!usable_ || gone_ || released_) return;
  // Before the answer to its opening an RLOGIN client takes nothing else.
  if (rlogin_ && opening_.state() != RloginOpeningReader::State::Complete) return;
  outbox_.push_back(static_cast<char>(byte));
  if (telnet_ && byte == kTelnetIac) outbox_.push_back(static_cast<char>(byte));
  if (outbox_.size() >= kOutboxLimit) Flush();
}

void LineTransport::Flush() {
  if (outbox_.empty()) return;
  if (!usable_ || gone_ || released_) {
    outbox_.clear();
    telnetCarry_ = 0;
    return;
  }
  std::size_t done = 0;
  int64_t stalledSince = -1;
  while (done < outbox_.size()) {
    const ssize_t n = ::write(writeFd_, outbox_.data() + done, outbox_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stalledSince = -1;
      stalled_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A peer that took nothing during the last time-out is not waited for
      // again until it takes something: the game goes on at its pace and the
      // bytes the peer misses are dropped.
      if (stalled_) break;
      const int64_t now = MonotonicMs();
      if (stalledSince < 0) stalledSince = now;
      const int64_t left = kSendStallMs - (now - stalledSince);
      if (left <= 0) {
        stalled_ = true;
        break;
      }
      pollfd fds[2] = {{writeFd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
      ::poll(fds, wakeFd_ >= 0 ? 2 : 1, static_cast<int>(left));
      // The program is ending on a hang-up: a peer that takes nothing now
      // will not start again.
      if ((fds[1].revents & POLLIN) != 0 && (fds[0].revents & POLLOUT) == 0) break;
      continue;
    }
    if (n < 0 && LineLost(errno)) LoseLine();
    break;  // any other failure drops the bytes
  }
  // On telnet, a doubled 255 or a command cut in two keeps its rest for the
  // next flush: after a lone IAC the client would take the next byte for a
  // command.
  std::size_t end = done;
  if (telnet_ && !gone_ && done < outbox_.size()) {
    const std::string_view fresh = std::string_view(outbox_).substr(telnetCarry_);
    end = done < telnetCarry_ ? telnetCarry_ : telnetCarry_ + TelnetSequenceEnd(fresh, done - telnetCarry_);
  }
  outbox_ = end > done ? outbox_.substr(done, end - done) : std::string();
  telnetCarry_ = outbox_.size();
}

std::size_t LineTransport::Pull() {
  if (!usable_ || gone_ || released_) return 0;
  inbox_.erase(0, inboxHead_);
  inboxHead_ = 0;
  std::size_t taken = 0;
  std::string data;
  while (taken < kReadPerLook) {
    char buffer[4096];
    const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      const std::string_view bytes(buffer, static_cast<std::size_t>(n));
      // Telnet is decoded whole, so its commands stay in step; only the
      // caller's data is dropped when the buffer is full.
      data.clear();
      if (telnet_) {
        decoder_.Feed(bytes, data, outbox_);
      } else if (rlogin_) {
        TakeRlogin(bytes, data);
      } else {
        data.assign(bytes);
      }
      inbox_.append(data, 0, kReceiveBuffer - std::min(kReceiveBuffer, inbox_.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    LoseLine();  // end of file, EIO, a reset connection
    break;
  }
  // The answers to the client's negotiation go out with the next flush.
  return taken;
}

void LineTransport::TakeRlogin(std::string_view bytes, std::string& data) {
  using State = RloginOpeningReader::State;
  if (opening_.state() == State::Waiting) {
    bytes.remove_prefix(opening_.Feed(bytes));
    if (opening_.state() == State::Complete) AnswerOpening();
  }
  // After a malformed opening nothing more is the caller's: the program ends.
  if (opening_.state() == State::Complete) windowFilter_.Feed(bytes, data);
}

void LineTransport::AnswerOpening() {
  outbox_.insert(outbox_.begin(), kRloginAnswer);
  Flush();
  // As rlogind does: the urgent byte 0x80 asks the client for its window
  // size, which it then sends (and again whenever it changes) in line with
  // the caller's keys; the filter takes those messages out.
  if (!urgent_ || gone_) return;
  const char ask = static_cast<char>(kRloginAskWindow);
  ::send(writeFd_, &ask, 1, MSG_OOB | MSG_NOSIGNAL);
}

const RloginOpeningReader& LineTransport::Opening() {
  if (!InputReady()) Pull();
  return opening_;
}

std::string LineTransport::PeerAddress() const {
  if (!usable_ || readFd_ < 0) return std::string();
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(readFd_, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::string();
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return std::string();
    return text;
  }
  if (peer.ss_family != AF_INET6) return std::string();
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
  // An IPv4 caller of a dual-stack socket is named as IPv4 callers are.
  if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
    if (::inet_ntop(AF_INET, v6.sin6_addr.s6_addr + 12, text, sizeof text) == nullptr) return std::string();
    return text;
  }
  if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) return std::string();
  return text;
}

void LineTransport::Polled(short revents) {
  if (revents == 0 || PollFd() < 0) return;
  // A hang-up that leaves nothing to read is the end of the line, even where
  // read() would only say "try again".
  if (Pull() == 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) LoseLine();
}

int LineTransport::Receive() {
  if (!InputReady()) {
    Flush();
    Pull();
  }
  if (!InputReady()) return -1;
  return static_cast<uint8_t>(inbox_[inboxHead_++]);
}

bool LineTransport::ReadModemLines(int& lines) const { return ::ioctl(readFd_, TIOCMGET, &lines) == 0; }

bool LineTransport::HungUp() const {
  if (!usable_ || released_) return false;
  if (gone_) return true;
  int lines = 0;
  return WatchesCarrierDetect() && ReadModemLines(lines) && (lines & TIOCM_CD) == 0;
}

uint16_t LineTransport::Status() {
  Flush();
  Pull();
  uint16_t status = kLineIdle;
  if (InputReady()) status |= kStatusDataReady;
  bool carrier = Connected() && !released_;
  bool clearToSend = true;
  bool dataSetReady = carrier;
  int lines = 0;
  if (carrier && modemLines_ && ReadModemLines(lines)) {
    carrier = (lines & TIOCM_CD) != 0;
    clearToSend = (lines & TIOCM_CTS) != 0;
    dataSetReady = (lines & TIOCM_DSR) != 0;
  }
  if (watchdog_ && !carrier) tripped_ = true;
  if (tripped_) carrier = false;
  if (carrier) status |= kStatusCarrier;
  if (clearToSend) status |= kStatusClearToSend;
  if (dataSetReady) status |= kStatusDataSetReady;
  return status;
}

void LineTransport::Drain() {
  Flush();
  if (!Connected() || released_) return;
  unsigned long request = 0;
  if (writeIsTty_) {
    request = TIOCOUTQ;
  } else if (writeIsSocket_) {
    request = SIOCOUTQNSD;  // bytes not sent yet; the unacknowledged have left
  } else {
    return;  // a pipe: the BBS takes the bytes when it reads them
  }
  // A peer that takes nothing (a stalled send, or a drain that already ran
  // out with these bytes still queued) is not waited for again until it takes
  // something: every redraw drains, and 5 s a frame would freeze the game.
  if (stalled_) return;
  const int64_t due = MonotonicMs() + kDrainLimitMs;
  for (;;) {
    int pending = 0;
    if (::ioctl(writeFd_, request, &pending) != 0 || pending <= 0) {
      drainStuckAt_ = -1;
      return;
    }
    if (drainStuckAt_ >= 0 && pending >= drainStuckAt_) return;
    drainStuckAt_ = -1;
    if (MonotonicMs() >= due) {
      drainStuckAt_ = pending;
      return;
    }
    pollfd wake{wakeFd_, POLLIN, 0};
    if (::poll(&wake, wakeFd_ >= 0 ? 1 : 0, kDrainStepMs) > 0) return;  // hang-up: stop waiting
  }
}

int LineTransport::Untaken() const {
  int pending = 0;
  if (writeIsTty_) {
    if (::ioctl(writeFd_, TIOCOUTQ, &pending) != 0) return 0;
    // A serial port's queue is empty before its last byte has left the
    // transmitter (a pty or a USB adapter may not say; then that is all).
    unsigned int lineStatus = 0;
    if (pending == 0 && kind_ == LineKind::SerialDevice && ::ioctl(writeFd_, TIOCSERGETLSR, &lineStatus) == 0 &&
        (lineStatus & TIOCSER_TEMT) == 0) {
      pending = 1;
    }
  } else if (writeIsSocket_) {
    if (::ioctl(writeFd_, SIOCOUTQ, &pending) != 0) return 0;  // TCP: sent but not acknowledged too
  }
  return pending > 0 ? pending : 0;
}

bool LineTransport::GoneWithin(int ms) const {
  pollfd fds[3];
  nfds_t count = 0;
  // Only a hang-up or an error wakes this: bytes the caller typed meanwhile do not.
  fds[count++] = {readFd_, POLLRDHUP, 0};
  if (writeFd_ != readFd_) fds[count++] = {writeFd_, 0, 0};
  if (wakeFd_ >= 0) fds[count++] = {wakeFd_, POLLIN, 0};
  if (::poll(fds, count, ms) > 0) return true;
  int lines = 0;
  return WatchesCarrierDetect() && ReadModemLines(lines) && (lines & TIOCM_CD) == 0;
}

void LineTransport::AwaitTaken() {
  // A peer that takes nothing was waited for already (a stalled send, or a
  // drain that ran out with these bytes still queued).
  if (!Connected() || released_ || stalled_ || GoneWithin(0)) return;
  const int64_t due = MonotonicMs() + kLastScreenMs;
  for (int pending = Untaken(); pending > 0; pending = Untaken()) {
    if (drainStuckAt_ >= 0 && pending >= drainStuckAt_) return;
    if (MonotonicMs() >= due || GoneWithin(kDrainStepMs)) return;
  }
  const int64_t left = due - MonotonicMs();
  if (writeIsPty_ && left > 0) GoneWithin(static_cast<int>(std::min<int64_t>(kPtyHandOverMs, left)));
}

void LineTransport::FlowControl(uint8_t mask) {
  // Only the hardware handshake, and only to switch it on. XON/XOFF would eat
  // those bytes of the caller's 8-bit data; and the mask the door sends for
  // a locked-baud line has no bit set, which on a modem line set up with
  // `stty crtscts` must not undo the sysop's handshake (the drain still waits
  // for clear-to-send itself).
  if ((mask & kFlowCtsRts) == 0) return;
  if (!usable_ || released_ || kind_ != LineKind::SerialDevice) return;
  termios t{};
  if (::tcgetattr(readFd_, &t) != 0) return;
  t.c_cflag |= CRTSCTS;
  ::tcsetattr(readFd_, TCSANOW, &t);
}

}  // namespace skarrow

#include "platform/posix/line_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/posix/posix_platform.h"
#include "support/loopback.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Reads what arrives on `fd` until `ms` pass with nothing more.
std::string ReadFor(int fd, int ms) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0 || (p.revents & POLLIN) == 0) return got;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Sleeps until the platform's clock is `ms` into a second, so that a wait
// for the next second has about 1000 - ms left.
void AlignToSecond(Platform& platform, int ms) {
  const int64_t into = platform.ClockMs() % 1000;
  const int64_t wait = (ms - into + 1000) % 1000;
  std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

// The door's side of a line and the peer's (the BBS or the caller) in one
// process: the real platform over a socketpair, a TCP connection or a pty.
class LineTest : public ::testing::Test {
 protected:
  ~LineTest() override { CloseAll(); }

  void CloseAll() {
    for (int* fd : {&doorFd_, &peerFd_, &slaveFd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  void OpenSocketPair() {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    doorFd_ = fds[0];
    peerFd_ = fds[1];
    Choose(doorFd_);
  }

  void OpenTcp(bool rlogin = false) {
    sockaddr_in address{};
    const int listener = LoopbackListener(address);
    ASSERT_GE(listener, 0);
    peerFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(peerFd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    doorFd_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(doorFd_, 0);
    Choose(doorFd_, rlogin);
  }

  // A pty whose slave the door opens by name, as a serial device; with
  // `handshake` the sysop has set it up with `stty crtscts`.
  void OpenPtyDevice(bool handshake = false) {
    char name[256];
    int slave = -1;
    ASSERT_EQ(::openpty(&peerFd_, &slave, name, nullptr, nullptr), 0);
    if (handshake) {
      termios t{};
      ::tcgetattr(slave, &t);
      t.c_cflag |= CRTSCTS;
      ::tcsetattr(slave, TCSANOW, &t);
    }
    ::tcgetattr(slave, &before_);
    // The pty stays alive with the door's own open of the slave.
    devicePath_ = name;
    slaveFd_ = slave;
    platform_.ChooseLine({LineKind::SerialDevice, -1, devicePath_});
  }

  void Choose(int fd, bool rlogin = false) { platform_.ChooseLine({LineKind::InheritedDescriptor, fd, "", rlogin}); }
  RloginOpeningReader::State Opening(RloginOpening& opening, std::string& problem) {
    return platform_.LineOpening(opening, problem);
  }
  // Waits until the opening is no longer Waiting.
  RloginOpeningReader::State AwaitOpening(RloginOpening& opening, std::string& problem, int ms = 2000) {
    const auto start = Clock::now();
    RloginOpeningReader::State state = Opening(opening, problem);
    while (state == RloginOpeningReader::State::Waiting && MsSince(start) < ms) {
      platform_.IdleWait(platform_.Now() + 1, true);
      state = Opening(opening, problem);
    }
    return state;
  }

  uint16_t Call(uint8_t function, uint8_t al = 0) { return platform_.Int14(function, al, 0); }
  uint16_t Status() { return Call(kInt14Status); }
  bool DataReady() { return (Status() & kStatusDataReady) != 0; }
  bool Carrier() { return (Status() & kStatusCarrier) != 0; }
  // Waits as the door's idle loop does until the status shows the carrier
  // gone, two seconds at most; the milliseconds it took.
  int64_t WaitForCarrierLoss() {
    const auto start = Clock::now();
    while (Carrier() && MsSince(start) < 2000) platform_.IdleWait(platform_.Now() + 1, true);
    return MsSince(start);
  }
  void SendText(std::string_view text) {
    for (char c : text) Call(kInt14Send, static_cast<uint8_t>(c));
  }
  std::string ReceiveAll() {
    std::string got;
    while (DataReady()) got.push_back(static_cast<char>(Call(kInt14Receive) & 0xFF));
    return got;
  }
  // Waits until the door's status shows a byte (the peer's write may take a
  // moment to cross).
  bool WaitForData(int ms = 2000) {
    const auto start = Clock::now();
    while (MsSince(start) < ms) {
      if (DataReady()) return true;
      platform_.IdleWait(platform_.Now() + 1, true);
    }
    return false;
  }
  void ClosePeer() {
    ::close(peerFd_);
    peerFd_ = -1;
  }
  // Starts a pause of 3 s and hangs up with `hangUp` 100 ms into it; gives
  // how long the pause lasted.
  int64_t PauseCutBy(const std::function<void()>& hangUp) {
    std::thread caller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      hangUp();
    });
    const auto start = Clock::now();
    platform_.SleepMs(3000);
    caller.join();
    return MsSince(start);
  }

  PosixPlatform platform_;
  int doorFd_ = -1;
  int peerFd_ = -1;
  int slaveFd_ = -1;
  std::string devicePath_;
  termios before_{};
};

TEST_F(LineTest, InheritedSocketIsAFossilLine) {
  OpenSocketPair();
  EXPECT_EQ(Call(kInt14Init), kFossilSignature);
  const uint16_t idle = Status();
  EXPECT_EQ(idle & kStatusDataReady, 0);
  EXPECT_NE(idle & kStatusCarrier, 0);
  EXPECT_NE(idle & kStatusClearToSend, 0);
  EXPECT_NE(::fcntl(doorFd_, F_GETFL) & O_NONBLOCK, 0) << "the line is read without waiting";

  // Receive: data ready only while a byte waits, bytes in order, 255 and NUL
  // as they are on a plain socket.
  WriteAll(peerFd_, B({'8', 0, 255, '\r', '\n'}));
  ASSERT_TRUE(WaitForData());
  EXPECT_EQ(ReceiveAll(), B({'8', 0, 255, '\r', '\n'}));
  EXPECT_EQ(Status() & kStatusDataReady, 0);
  EXPECT_EQ(Call(kInt14Receive) & 0xFF00, kLineTimedOut) << "a receive without a byte does not wait";

  // Send: the exact bytes, CP437 and 255 untouched, out by the next status.
  SendText(B({27, '[', '2', 'J', 0xB0, 255, '\n'}));
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 100), B({27, '[', '2', 'J', 0xB0, 255, '\n'}));

  Call(kInt14Drain);
  Call(kInt14Release);
  EXPECT_EQ(::fcntl(doorFd_, F_GETFL) & O_NONBLOCK, 0) << "the descriptor goes back as the BBS left it";
}

TEST_F(LineTest, OutputLeavesBeforeEveryWait) {
  OpenSocketPair();
  SendText("ab");
  platform_.SleepMs(1);
  EXPECT_EQ(ReadFor(peerFd_, 50), "ab");
  SendText("cd");
  platform_.IdleWait(platform_.Now() + 1, true);
  EXPECT_EQ(ReadFor(peerFd_, 50), "cd");
  SendText("ef");
  Call(kInt14Drain);
  EXPECT_EQ(ReadFor(peerFd_, 50), "ef");
  // A long text goes out whole and in order.
  std::string text;
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  SendText(text);
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 200), text);
}

TEST_F(LineTest, PeerThatClosesIsACarrierLoss) {
  OpenSocketPair();
  EXPECT_TRUE(Carrier());
  WriteAll(peerFd_, "x");
  ClosePeer();
  // The byte that came before the hang-up is still there to be read.
  WaitForCarrierLoss();
  EXPECT_FALSE(Carrier());
  EXPECT_FALSE(platform_.HangupPending()) << "without the watchdog only the status says so";
  EXPECT_NE(Call(kInt14Init), kFossilSignature);
  // Sending to a line that is gone costs nothing.
  const auto sendStart = Clock::now();
  for (int i = 0; i < 1000; ++i) Call(kInt14Send, 'z');
  Call(kInt14Drain);
  EXPECT_LT(MsSince(sendStart), 200);
}

TEST_F(LineTest, WriteErrorIsACarrierLoss) {
  OpenSocketPair();
  ::shutdown(peerFd_, SHUT_RD);
  ::shutdown(doorFd_, SHUT_WR);
  SendText("lost");
  EXPECT_FALSE(Carrier());
}

TEST_F(LineTest, TcpSocketSpeaksTelnet) {
  OpenTcp();
  EXPECT_EQ(ReadFor(peerFd_, 200), B({255, 251, 1, 255, 251, 3})) << "WILL ECHO, WILL SUPPRESS-GO-AHEAD at once";
  int noDelay = 0;
  socklen_t size = sizeof noDelay;
  ::getsockopt(doorFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
  EXPECT_NE(noDelay, 0);

  // IAC IAC is 255, CR NUL and CR LF are CR, negotiation is consumed and answered.
  WriteAll(peerFd_, B({255, 253, 1, 'w', 255, 255, '\r', 0, 255, 253, 24, 'a', '\r', '\n', 255, 250, 31, 0, 80, 0,
                       24, 255, 240, 'z'}));
  std::string got;
  const auto start = Clock::now();
  while (got.size() < 6 && MsSince(start) < 2000) {
    if (!WaitForData()) break;
    got += ReceiveAll();
  }
  EXPECT_EQ(got, B({'w', 255, '\r', 'a', '\r', 'z'}));
  EXPECT_EQ(ReadFor(peerFd_, 100), B({255, 252, 24})) << "DO TTYPE is refused";

  // A 255 sent is doubled; nothing else changes.
  SendText(B({'x', 255, '\r', 0xFE}));
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 100), B({'x', 255, 255, '\r', 0xFE}));

  Call(kInt14Release);
  ::getsockopt(doorFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size);
  EXPECT_EQ(noDelay, 0) << "the socket goes back as the BBS left it";
}

// An RLOGIN client's opening is answered with one NUL and the urgent byte
// that asks for its window size; after it the line carries plain 8-bit bytes
// (no telnet), without the client's window-size messages. Nothing the door
// sends before the answer reaches the client.
TEST_F(LineTest, AnRloginLineAnswersTheOpeningThenCarriesPlainBytes) {
  OpenTcp(true);
  EXPECT_EQ(ReadFor(peerFd_, 100), "") << "no telnet negotiation";
  RloginOpening opening;
  std::string problem;
  EXPECT_EQ(Opening(opening, problem), RloginOpeningReader::State::Waiting);
  SendText("too early");
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 100), "");

  const std::string window = B({255, 255, 's', 's', 0, 25, 0, 80, 0, 0, 0, 0});
  WriteAll(peerFd_, B({0}) + "pw" + B({0}) + "[FSX]Bob");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteAll(peerFd_, B({0}) + "ansi/38400" + B({0}) + "a" + window + B({255}) + "b");
  ASSERT_EQ(AwaitOpening(opening, problem), RloginOpeningReader::State::Complete) << problem;
  EXPECT_EQ(opening.clientUser, "pw");
  EXPECT_EQ(opening.serverUser, "[FSX]Bob");
  EXPECT_EQ(opening.terminal, "ansi/38400");
  EXPECT_EQ(platform_.LinePeerAddress(), "127.0.0.1");

  EXPECT_EQ(ReadFor(peerFd_, 100), B({0})) << "the answer, in line";
  pollfd urgent{peerFd_, POLLPRI, 0};
  ASSERT_EQ(::poll(&urgent, 1, 1000), 1);
  char asked = 0;
  EXPECT_EQ(::recv(peerFd_, &asked, 1, MSG_OOB), 1);
  EXPECT_EQ(static_cast<uint8_t>(asked), kRloginAskWindow) << "the window size is asked for as urgent data";

  std::string got;
  const auto start = Clock::now();
  while (got.size() < 3 && MsSince(start) < 2000) {
    if (!WaitForData()) break;
    got += ReceiveAll();
  }
  EXPECT_EQ(got, B({'a', 255, 'b'}));
  SendText(B({'x', 255, '\r', 0}));
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 100), B({'x', 255, '\r', 0})) << "a 255 goes as it is";
}

TEST_F(LineTest, AnRloginLineThatOpensWithoutTheHandshakeIsMalformedAndSilent) {
  OpenTcp(true);
  WriteAll(peerFd_, "GET / HTTP/1.0\r\n\r\n");
  RloginOpening opening;
  std::string problem;
  EXPECT_EQ(AwaitOpening(opening, problem), RloginOpeningReader::State::Malformed);
  EXPECT_EQ(problem, "the opening begins with byte 0x47, not a NUL");
  SendText("Returning you to the BBS...");
  Status();
  EXPECT_EQ(ReadFor(peerFd_, 100), "");
  EXPECT_FALSE(DataReady()) << "nothing of it is the caller's";
}

// The caller's bytes wait in a receive buffer of 1 KB, as in a FOSSIL's:
// bytes that arrive while it is full are dropped, and once the program has
// taken them new ones come in again. On telnet the commands in the dropped
// part are still carried out.
TEST_F(LineTest, ReceiveBufferHoldsOneKilobyteAndDropsTheRest) {
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "plain socket");
    if (telnet) {
      OpenTcp();
      ReadFor(peerFd_, 50);  // the door's opening
    } else {
      OpenSocketPair();
    }
    std::string flood;
    for (int i = 0; i < 5000; ++i) flood.push_back(static_cast<char>('a' + i % 26));
    if (telnet) flood.insert(3000, B({255, 253, 24}));  // DO TTYPE, past the buffer's end
    WriteAll(peerFd_, flood);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WaitForData());
    EXPECT_EQ(ReceiveAll(), flood.substr(0, 1024));
    if (telnet) {
      EXPECT_EQ(ReadFor(peerFd_, 100), B({255, 252, 24}));
    }
    WriteAll(peerFd_, "next");
    ASSERT_TRUE(WaitForData());
    EXPECT_EQ(ReceiveAll(), "next");
    Call(kInt14Release);
    for (int* fd : {&doorFd_, &peerFd_}) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

TEST_F(LineTest, TelnetClientThatLeavesIsACarrierLoss) {
  OpenTcp();
  ReadFor(peerFd_, 50);
  EXPECT_TRUE(Carrier());
  ClosePeer();
  const int64_t took = WaitForCarrierLoss();
  EXPECT_FALSE(Carrier());
  EXPECT_LT(took, 1500);
}

TEST_F(LineTest, SerialDeviceIsRawWhileInUseAndRestoredAfter) {
  OpenPtyDevice();
  EXPECT_EQ(Call(kInt14Init), kFossilSignature);
  termios during{};
  ASSERT_EQ(::tcgetattr(slaveFd_, &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before_)) << "the speed is the port's own";

  // No modem lines on a pty: carrier from the connection, CTS always set.
  const uint16_t idle = Status();
  EXPECT_NE(idle & kStatusCarrier, 0);
  EXPECT_NE(idle & kStatusClearToSend, 0);

  // Raw both ways: CR stays CR, LF stays LF, ^C is a byte, nothing echoes.
  WriteAll(peerFd_, B({'\r', 3, 0xB2}));
  ASSERT_TRUE(WaitForData());
  EXPECT_EQ(ReceiveAll(), B({'\r', 3, 0xB2}));
  SendText("A\nB\r");
  Call(kInt14Drain);
  EXPECT_EQ(ReadFor(peerFd_, 100), "A\nB\r");

  Call(kInt14Release);
  termios after{};
  ASSERT_EQ(::tcgetattr(slaveFd_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  ::close(slaveFd_);
}

TEST_F(LineTest, APauseEndsAtOnceOnEveryKindOfHangUp) {
  struct Case {
    const char* what;
    std::function<void()> open;
    bool reset;  // the caller's end goes with a TCP reset rather than a close
  };
  const Case cases[] = {
      {"socket closed: end of file", [this] { OpenSocketPair(); }, false},
      {"telnet client closed", [this] { OpenTcp(); }, false},
      {"telnet connection reset", [this] { OpenTcp(); }, true},
      {"serial device hung up: POLLHUP and EIO", [this] { OpenPtyDevice(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    if (slaveFd_ >= 0) {
      ::close(slaveFd_);  // the door's own open of the device keeps it
      slaveFd_ = -1;
    }
    EXPECT_TRUE(Carrier());
    if (c.reset) {
      const linger abort{1, 0};
      ::setsockopt(peerFd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    EXPECT_LT(PauseCutBy([this] { ClosePeer(); }), 1000);
    EXPECT_FALSE(platform_.HangupPending()) << "without the watchdog only the status says so";
    EXPECT_FALSE(Carrier());
    // Once the caller has gone, a pause does not even begin.
    const auto start = Clock::now();
    platform_.SleepMs(3000);
    EXPECT_LT(MsSince(start), 100);
    platform_.DropLine();
    CloseAll();
  }
}

TEST_F(LineTest, ALineDroppedForALocalGameNoLongerCutsPauses) {
  OpenSocketPair();
  ClosePeer();
  WaitForCarrierLoss();
  ASSERT_FALSE(Carrier());
  platform_.DropLine();
  EXPECT_EQ(::fcntl(doorFd_, F_GETFL) & O_NONBLOCK, 0) << "the descriptor goes back as the BBS left it";
  const auto pause = Clock::now();
  platform_.SleepMs(300);
  EXPECT_GE(MsSince(pause), 290);
}

TEST_F(LineTest, FlowControlSwitchesTheHandshakeOnButNeverOff) {
  struct Case {
    const char* what;
    bool sysopHandshake;  // the port was set up with `stty crtscts`
    uint8_t mask;
    bool handshake;
  };
  const Case cases[] = {
      {"the mask with no bit set keeps the sysop's handshake", true, 0x00, true},
      {"the mask with no bit set keeps a port without it", false, 0x00, false},
      {"the CTS/RTS bit switches it on", false, 0x02, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPtyDevice(c.sysopHandshake);
    termios during{};
    ASSERT_EQ(::tcgetattr(slaveFd_, &during), 0);
    EXPECT_EQ((during.c_cflag & CRTSCTS) != 0, c.sysopHandshake) << "taking the line over keeps it";
    Call(kInt14FlowControl, c.mask);
    ASSERT_EQ(::tcgetattr(slaveFd_, &during), 0);
    EXPECT_EQ((during.c_cflag & CRTSCTS) != 0, c.handshake);
    Call(kInt14Release);
    termios after{};
    ASSERT_EQ(::tcgetattr(slaveFd_, &after), 0);
    EXPECT_EQ(after.c_cflag, before_.c_cflag) << "the port goes back as it was found";
    CloseAll();
  }
}

TEST_F(LineTest, SerialDeviceThatHangsUpIsACarrierLoss) {
  OpenPtyDevice();
  ::close(slaveFd_);
  EXPECT_TRUE(Carrier());
  ClosePeer();
  const int64_t took = WaitForCarrierLoss();
  EXPECT_FALSE(Carrier());
  EXPECT_LT(took, 1500);
}

TEST_F(LineTest, LineThatCannotBeOpenedIsNoFossilAndNoCarrier) {
  struct Case {
    const char* what;
    LineChoice choice;
  };
  const Case cases[] = {
      {"missing device", {LineKind::SerialDevice, -1, "/nonexistent/ttyS9"}},
      {"not a tty", {LineKind::SerialDevice, -1, "/dev/null"}},
      {"closed descriptor", {LineKind::InheritedDescriptor, 987, ""}},
      {"no descriptor", {LineKind::InheritedDescriptor, -1, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.ChooseLine(c.choice);
    EXPECT_NE(Call(kInt14Init), kFossilSignature);
    EXPECT_FALSE(Carrier());
    Call(kInt14Send, 'x');
    Call(kInt14Drain);
    EXPECT_EQ(Call(kInt14Receive) & 0xFF00, kLineTimedOut);
  }
}

TEST_F(LineTest, DescriptorsThatAreNoCallersLineAreRefusedWithTheirReason) {
  // What a BBS may name with /H or in DOOR32.SYS. A descriptor that is
  // close-on-exec cannot have come from the BBS (exec closes those): it is
  // the program's own, such as its wake-up pipe, and counts as not open. A
  // socket that listens or has no other end holds no caller.
  int ownPipe[2];
  int plainPipe[2];
  ASSERT_EQ(::pipe2(ownPipe, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe(plainPipe), 0);
  sockaddr_in address{};
  const int listening = LoopbackListener(address);
  ASSERT_GE(listening, 0);
  const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
  const int unconnectedUnix = ::socket(AF_UNIX, SOCK_STREAM, 0);
  OpenTcp();
  const int connected = doorFd_;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  struct Case {
    const char* what;
    int fd;
    DescriptorKind kind;
    std::string problem;  // empty: the line is taken
  };
  const Case cases[] = {
      {"the program's own pipe", ownPipe[0], DescriptorKind::NotOpen,
       "descriptor " + std::to_string(ownPipe[0]) + ": Bad file descriptor"},
      {"a listening TCP socket", listening, DescriptorKind::ListeningSocket,
       "descriptor " + std::to_string(listening) + ": a listening socket, not a connection"},
      {"a TCP socket never connected", unconnected, DescriptorKind::UnconnectedSocket,
       "descriptor " + std::to_string(unconnected) + ": a socket that is not connected"},
      {"a Unix socket never connected", unconnectedUnix, DescriptorKind::UnconnectedSocket,
       "descriptor " + std::to_string(unconnectedUnix) + ": a socket that is not connected"},
      {"a pipe the BBS left open", plainPipe[0], DescriptorKind::NotSocket, ""},
      {"a TCP connection", connected, DescriptorKind::TcpSocket, ""},
      {"a Unix socket pair", pair[0], DescriptorKind::OtherSocket, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform_.DescribeDescriptor(c.fd), c.kind);
    platform_.ChooseLine({LineKind::InheritedDescriptor, c.fd, ""});
    EXPECT_EQ(platform_.LineProblem(), c.problem);
    EXPECT_EQ(Call(kInt14Init) == kFossilSignature, c.problem.empty());
    if (!c.problem.empty()) {
      EXPECT_FALSE(Carrier());
    }
  }
  platform_.DropLine();
  for (int fd : {ownPipe[0], ownPipe[1], plainPipe[0], plainPipe[1], listening, unconnected, unconnectedUnix, pair[0],
                 pair[1]}) {
    ::close(fd);
  }
}

TEST_F(LineTest, IdleWaitSleepsUntilInputHangUpOrTheNextSecond) {
  OpenSocketPair();
  // Nothing happens: the wait lasts until the next second begins.
  AlignToSecond(platform_, 300);
  auto start = Clock::now();
  platform_.IdleWait(platform_.Now() + 1, true);
  EXPECT_GT(MsSince(start), 500);

  // A byte from the caller ends it at once.
  AlignToSecond(platform_, 300);
  start = Clock::now();
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WriteAll(peerFd_, "k");
  });
  platform_.IdleWait(platform_.Now() + 1, true);
  writer.join();
  EXPECT_LT(MsSince(start), 400);
  EXPECT_TRUE(DataReady());
  EXPECT_EQ(ReceiveAll(), "k");

  // So does the caller hanging up; afterwards the dead line no longer wakes
  // the wait, so a loop that goes on waiting does not spin.
  AlignToSecond(platform_, 300);
  start = Clock::now();
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::shutdown(peerFd_, SHUT_RDWR);
  });
  platform_.IdleWait(platform_.Now() + 1, true);
  closer.join();
  EXPECT_LT(MsSince(start), 400);
  EXPECT_FALSE(Carrier());
  AlignToSecond(platform_, 300);
  start = Clock::now();
  platform_.IdleWait(platform_.Now() + 1, true);
  EXPECT_GT(MsSince(start), 500);
}

// A wait given a later second sleeps until that second; one that does not
// read the caller's line is not woken by the caller's bytes, but still by a
// hang-up.
TEST_F(LineTest, IdleWaitSleepsUntilItsSecondAndReadsTheLineOnlyWhenAsked) {
  OpenSocketPair();
  AlignToSecond(platform_, 300);
  int32_t before = platform_.Now();
  auto start = Clock::now();
  platform_.IdleWait(before + 2, true);
  EXPECT_GT(MsSince(start), 1500);
  EXPECT_EQ(platform_.Now(), before + 2);

  AlignToSecond(platform_, 300);
  before = platform_.Now();
  start = Clock::now();
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WriteAll(peerFd_, "k");
  });
  platform_.IdleWait(before + 1, false);
  writer.join();
  EXPECT_GT(MsSince(start), 500);
  EXPECT_EQ(platform_.Now(), before + 1);
  EXPECT_TRUE(Carrier());

  start = Clock::now();
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::shutdown(peerFd_, SHUT_RDWR);
  });
  platform_.IdleWait(platform_.Now() + 5, false);
  closer.join();
  EXPECT_LT(MsSince(start), 400);
  EXPECT_FALSE(Carrier());
}

TEST(PosixClock, AWaitForTheNextSecondSeesIt) {
  // A countdown waits for the next second and then reads the clock: the
  // reading must show that second at once, or the countdown sleeps a whole
  // second more and skips a number.
  PosixPlatform platform;
  AlignToSecond(platform, 300);
  int32_t before = platform.Now();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const auto start = Clock::now();
    platform.IdleWait(platform.Now() + 1, true);
    const int32_t after = platform.Now();
    EXPECT_EQ(after, before + 1);
    EXPECT_LT(MsSince(start), 1100);
    before = after;
  }
}

// The ticks' wait ends at its moment on the clock, not before it (the next
// tick would then come early) and not a whole period after it; a moment that
// has come is no wait at all.
TEST(PosixClock, ASleepUntilEndsAtItsMoment) {
  PosixPlatform platform;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const int64_t due = platform.ClockMs() + 20;
    platform.SleepUntilMs(due);
    const int64_t woke = platform.ClockMs();
    EXPECT_GE(woke, due);
    EXPECT_LT(woke, due + 500);
  }
  const auto start = Clock::now();
  platform.SleepUntilMs(platform.ClockMs() - 5);
  EXPECT_LT(MsSince(start), 5);
}

TEST_F(LineTest, ASleepUntilEndsWhenTheCallerHangsUp) {
  OpenSocketPair();
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::shutdown(peerFd_, SHUT_RDWR);
  });
  const auto start = Clock::now();
  platform_.SleepUntilMs(platform_.ClockMs() + 3000);
  closer.join();
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_FALSE(Carrier());
}

TEST_F(LineTest, WatchdogEndsPausesOnACarrierLoss) {
  OpenSocketPair();
  Call(kInt14Watchdog, 1);
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::shutdown(peerFd_, SHUT_RDWR);
  });
  const auto start = Clock::now();
  platform_.SleepMs(3000);
  closer.join();
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(platform_.HangupPending()) << "with the watchdog on a carrier loss counts as a hang-up";
  EXPECT_FALSE(Carrier());
  // Switching the watchdog off does not bring the carrier back.
  Call(kInt14Watchdog, 0);
  EXPECT_FALSE(Carrier());
}

TEST_F(LineTest, WatchdogEndsAPauseOnAWriteThatFindsTheLineGone) {
  OpenSocketPair();
  Call(kInt14Watchdog, 1);
  // The caller stops taking bytes: the output before the pause breaks the pipe.
  ::shutdown(peerFd_, SHUT_RD);
  SendText("bye");
  const auto start = Clock::now();
  platform_.SleepMs(3000);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_TRUE(platform_.HangupPending());
}

TEST_F(LineTest, WithoutWatchdogKeysDoNotCutPausesShort) {
  OpenSocketPair();
  WriteAll(peerFd_, "k");
  const auto start = Clock::now();
  platform_.SleepMs(300);
  EXPECT_GE(MsSince(start), 290);
  EXPECT_FALSE(platform_.HangupPending());
}

TEST_F(LineTest, StalledPeerDropsTheOutputAfterAFewSeconds) {
  OpenSocketPair();
  int small = 4096;
  ::setsockopt(doorFd_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(peerFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const auto start = Clock::now();
  SendText(std::string(200000, 'x'));  // far more than the socket holds
  Status();
  const int64_t took = MsSince(start);
  EXPECT_GE(took, 2500);
  EXPECT_LT(took, 8000) << "one stall, not one per byte";
  EXPECT_TRUE(Carrier()) << "a slow peer is still connected";
  // Once the peer reads again, new output flows.
  ReadFor(peerFd_, 100);
  SendText("next");
  Status();
  const std::string after = ReadFor(peerFd_, 200);
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(after.substr(after.size() - 4), "next");
}

// The end of a visit: the line is given back only once the other side has
// taken the last screen, but never waits more than 2 s, nor for a caller
// who has gone. A screen far larger than the peer's receive buffer stays in
// the door's socket until the peer reads.
TEST_F(LineTest, TheLastScreenIsTakenBeforeTheLineIsGivenBack) {
  struct Case {
    const char* what;
    bool tcp;
    int peerReadsAfterMs;  // -1: never; -2: the peer hangs up at once
    int64_t atLeastMs;
    int64_t atMostMs;
  };
  const Case cases[] = {
      {"TCP, the peer reads after a moment", true, 400, 350, 1500},
      {"TCP, the peer never reads", true, -1, 1900, 2600},
      {"TCP, the peer has hung up", true, -2, 0, 300},
      {"Unix socket, the peer reads after a moment", false, 400, 350, 1500},
      {"Unix socket, the peer never reads", false, -1, 1900, 2600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseAll();
    if (c.tcp) {
      OpenTcp();
      ReadFor(peerFd_, 100);  // the telnet opening
    } else {
      OpenSocketPair();
    }
    const int small = 64 * 1024;
    const int large = 4 << 20;
    ::setsockopt(peerFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(doorFd_, SOL_SOCKET, SO_SNDBUF, &large, sizeof large);
    const std::string screen(400000, 'x');
    SendText(screen);
    Status();  // out of the door's hands into its socket
    if (c.peerReadsAfterMs == -2) {
      ::shutdown(peerFd_, SHUT_RDWR);
      ClosePeer();
    }
    std::string got;
    std::thread peer([&] {
      if (c.peerReadsAfterMs < 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.peerReadsAfterMs));
      got = ReadFor(peerFd_, 300);
    });
    const auto start = Clock::now();
    Call(kInt14Release);
    const int64_t took = MsSince(start);
    peer.join();
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
    if (c.peerReadsAfterMs >= 0) {
      EXPECT_EQ(got.size(), screen.size());
    }
  }
}

TEST_F(LineTest, APtyReaderGetsAMomentForTheLastScreen) {
  // The pty's queue reads empty at once; the reader gets half a second,
  // unless it has already closed its side.
  for (const bool readerGone : {false, true}) {
    SCOPED_TRACE(readerGone ? "the reader has closed the pty" : "the reader is there");
    CloseAll();
    OpenPtyDevice();
    SendText("Returning you to the BBS...");
    Status();
    if (readerGone) ClosePeer();
    const auto start = Clock::now();
    Call(kInt14Release);
    const int64_t took = MsSince(start);
    if (readerGone) {
      EXPECT_LT(took, 100);
    } else {
      EXPECT_GE(took, 450);
      EXPECT_LT(took, 900);
      EXPECT_EQ(ReadFor(peerFd_, 100), "Returning you to the BBS...");
    }
  }
}

}  // namespace
}  // namespace skarrow

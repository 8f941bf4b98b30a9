#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "text/rlogin.h"
#include "text/telnet.h"

namespace skarrow {

// The line status the serial services report for a line that is idle
// (transmitter holding and shift registers empty), and the bit a receive
// without a byte sets (time-out).
inline constexpr uint16_t kLineIdle = 0x6000;
inline constexpr uint16_t kLineTimedOut = 0x8000;
inline constexpr uint16_t kStatusDataSetReady = 0x0020;
// The CTS/RTS bit of the flow-control mask (function 0Fh).
inline constexpr uint8_t kFlowCtsRts = 0x02;

// What inherited descriptor `fd` is, looked at, not taken over. The
// program's own descriptors (its wake-up pipe, the node folder and the
// monitor's sockets, a log) count as not open: each is opened close-on-exec,
// and exec closes every descriptor so marked, so none a BBS left open has it.
DescriptorKind DescribeInheritedDescriptor(int fd);

// The caller's line behind the serial services: standard input/output, a
// socket or tty that the BBS left open, or a serial device. Taking it over
// puts a tty in raw 8-bit mode (no echo, no CR/LF translation, no signal keys)
// and every descriptor in non-blocking mode; a TCP socket speaks telnet, or
// RLOGIN when the choice says so (any line may: the opening is read first).
// Release() (also on destruction) gives everything back as it was found; the
// signal handlers do the same on an abrupt end of the program.
//
// Output is collected and written at Flush(), which every other operation
// does first, so nothing the program sent is held back while it reads, waits
// or asks for the status.
class LineTransport {
 public:
  // `wakeFd` becomes readable when a hang-up signal arrives (or is -1): a
  // write that waits for a stalled peer then gives up at once.
  LineTransport(const LineChoice& choice, int wakeFd);
  ~LineTransport();
  LineTransport(const LineTransport&) = delete;
  LineTransport& operator=(const LineTransport&) = delete;

  // The line could be taken over. When not, `Problem()` says why.
  bool Usable() const { return usable_; }
  const std::string& Problem() const { return problem_; }
  // No end of file, EIO, POLLHUP/POLLERR or broken pipe seen so far.
  bool Connected() const { return usable_ && !gone_; }
  // The line was taken over and the caller has since gone: an end of file,
  // EIO, POLLHUP/POLLERR, a reset or a broken pipe, or on a modem line a
  // carrier detect that has dropped. False once the line is given back.
  bool HungUp() const;
  // Whether carrier detect is read from a modem line. The kernel need not
  // report its drop (a port set to ignore it), so waits look at it themselves.
  bool WatchesCarrierDetect() const { return modemLines_ && !released_; }
  bool Telnet() const { return telnet_; }
  bool Rlogin() const { return rlogin_; }
  // RLOGIN: the client's opening as far as it has come (see
  // Platform::LineOpening). Reads what the line holds first.
  const RloginOpeningReader& Opening();
  // The other end's address when the line is an internet socket, or empty.
  std::string PeerAddress() const;
  int ReadFd() const { return readFd_; }
  int WriteFd() const { return writeFd_; }

  // Queues one byte for the caller (a 255 doubled on telnet).
  void Send(uint8_t byte);
  // Writes what is queued. A write that makes no progress for a few seconds
  // drops the rest, as a FOSSIL's send time-out would.
  void Flush();
  // The next byte the caller sent, or -1 when none is waiting. Never waits.
  int Receive();
  // The status word of the serial services: data ready, carrier, CTS, DSR.
  uint16_t Status();
  // Waits (bounded) until the output has left: the tty's queue or the
  // socket's unsent bytes are empty.
  void Drain();
  // Hardware handshake on when the mask has the CTS/RTS bit (serial devices
  // only). A mask without it leaves the port's RTS/CTS setting as it is.
  void FlowControl(uint8_t mask);
  // While on, a lost carrier stays lost, and the platform's waits end on it.
  void SetWatchdog(bool on) { watchdog_ = on; }
  bool Watchdog() const { return watchdog_; }
  bool WatchdogTripped() const { return tripped_; }
  // Gives the line back as it was found, once the other side has taken what
  // was sent (see AwaitTaken). Afterwards nothing is sent or read.
  void Release();

  // For the platform's waits: true when a byte is already read ahead; the
  // descriptor to poll for input and hang-up (-1 when there is nothing to
  // watch any more); what the poll reported.
  bool InputReady() const { return inbox_.size() > inboxHead_; }
  int PollFd() const { return usable_ && !gone_ && !released_ ? readFd_ : -1; }
  void Polled(short revents);

 private:
  // A descriptor as it was found.
  struct Saved {
    int fd = -1;
    bool tty = false;
    termios settings{};
    int flags = -1;
  };

  void Save(int slot, int fd);
  void TakeOver(const Saved& saved);
  // Reads what the line holds (bounded) into the receive buffer, dropping
  // what does not fit. The number of bytes read from the line.
  std::size_t Pull();
  // With the watchdog on, the loss counts at once (HangupPending()), not
  // only at the next status call, so a pause under way ends on it too.
  void LoseLine() {
    gone_ = true;
    if (watchdog_) tripped_ = true;
  }
  bool ReadModemLines(int& lines) const;
  // The bytes sent that the other side has not taken yet: a tty's output
  // queue (on a serial port the transmitter too), a socket's unacknowledged
  // bytes (TCP) or unread ones (a Unix socket); 0 when the kernel cannot tell.
  int Untaken() const;
  // Before the line is given back: waits, at most a couple of seconds, until
  // the other side has taken every byte, so that a BBS, telnetd or inetd that
  // closes the connection as soon as the door ends loses nothing of the last
  // screen. Not at all when the caller has gone or a hang-up signal came.
  void AwaitTaken();
  // True when the caller has gone or a hang-up signal came, within `ms`.
  bool GoneWithin(int ms) const;
  // RLOGIN: takes the bytes read into the opening and then through the
  // window-size filter, appending the caller's to `data`.
  void TakeRlogin(std::string_view bytes, std::string& data);
  // Sends the answer to a whole opening, and on TCP the urgent byte that
  // asks for the client's window size.
  void AnswerOpening();

  LineKind kind_ = LineKind::StandardIo;
  int readFd_ = -1;
  int writeFd_ = -1;
  int wakeFd_ = -1;
  bool ownsFd_ = false;  // a device the door opened itself
  bool usable_ = false;
  bool gone_ = false;
  bool released_ = false;
  bool telnet_ = false;
  bool rlogin_ = false;
  bool urgent_ = false;  // RLOGIN on TCP: control bytes go as urgent data
  bool writeIsTty_ = false;
  bool writeIsSocket_ = false;
  bool writeIsPty_ = false;
  bool modemLines_ = false;
  bool watchdog_ = false;
  bool tripped_ = false;
  bool stalled_ = false;  // the last flush timed out and nothing was taken since
  int drainStuckAt_ = -1;  // bytes still queued when the last drain ran out, -1: none
  int savedNoDelay_ = -1;  // TCP_NODELAY as found, -1: not a TCP socket
  Saved saved_[2];
  std::string problem_;
  std::string outbox_;
  std::size_t telnetCarry_ = 0;  // leading bytes of outbox_ that end a telnet sequence already half sent
  std::string inbox_;
  std::size_t inboxHead_ = 0;
  TelnetDecoder decoder_;
  RloginOpeningReader opening_;
  RloginWindowFilter windowFilter_;
};

}  // namespace skarrow

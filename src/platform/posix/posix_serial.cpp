#include <sys/socket.h>
#include <sys/stat.h>

#include "platform/posix/line_transport.h"
#include "platform/posix/posix_console.h"

namespace skarrow {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether standard descriptor `fd` is the same file as the caller's line.
bool LineIs(int fd, const LineChoice& choice) {
  if (choice.kind == LineKind::StandardIo) return true;
  struct stat standard {};
  if (::fstat(fd, &standard) != 0) return false;
  struct stat line {};
  if (choice.kind == LineKind::InheritedDescriptor) {
    if (choice.descriptor == fd) return true;
    if (choice.descriptor < 0 || ::fstat(choice.descriptor, &line) != 0) return false;
  } else if (::stat(choice.device.c_str(), &line) != 0) {
    return false;
  }
  return SameFile(standard, line);
}

// inetd, xinetd, systemd socket units and door servers hand the caller's
// TCP connection over as standard input and output. That socket carries raw
// telnet, which the door must speak itself, as with /H0; a pty or a pipe there
// comes from a BBS that does the telnet work.
bool StandardIoIsOneTcpSocket() {
  struct stat in {};
  struct stat out {};
  if (::fstat(0, &in) != 0 || ::fstat(1, &out) != 0) return false;
  if (!S_ISSOCK(in.st_mode) || in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(0, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

}  // namespace

void PosixPlatform::ChooseLine(const LineChoice& chosen) {
  line_.reset();  // a second choice gives the first line back first
  LineChoice choice = chosen;
  socketOnStandardIo_ = choice.kind == LineKind::StandardIo && StandardIoIsOneTcpSocket();
  if (socketOnStandardIo_) {
    choice.kind = LineKind::InheritedDescriptor;
    choice.descriptor = 0;
  }
  // A line on standard input or output leaves the console without that side:
  // its bytes are the caller's, not the sysop's.
  if (LineIs(0, choice)) console_->HandOverKeyboard();
  if (LineIs(1, choice)) console_->HandOverScreen();
  // The start-up lines held so far are the sysop's: shown on a console of
  // its own, dropped when standard output is the caller's.
  console_->WriteHeldText();
  line_ = std::make_unique<LineTransport>(choice, console_->WakeFd());
  lineKind_ = choice.kind;
  // Start-up goes on to say that no FOSSIL answered; this says why.
  if (!line_->Usable()) WriteLocal("** The caller's line cannot be used: " + line_->Problem() + " **\n");
}

DescriptorKind PosixPlatform::DescribeDescriptor(int fd) { return DescribeInheritedDescriptor(fd); }

std::string PosixPlatform::LineProblem() {
  if (!line_ || line_->Usable()) return std::string();
  return line_->Problem();
}

std::string PosixPlatform::LinePeerAddress() { return line_ ? line_->PeerAddress() : std::string(); }

RloginOpeningReader::State PosixPlatform::LineOpening(RloginOpening& opening, std::string& problem) {
  if (!line_ || !line_->Usable() || !line_->Rlogin()) return Platform::LineOpening(opening, problem);
  const RloginOpeningReader& reader = line_->Opening();
  opening = reader.opening();
  problem = reader.problem();
  return reader.state();
}

void PosixPlatform::DropLine() {
  if (line_) line_->Release();
}

// COM port 0 never comes here. Function 04h answers as a FOSSIL when the line
// works, so the program uses the full set; otherwise the program falls back to
// the BIOS functions, which still reach the same line.
uint16_t PosixPlatform::Int14(uint8_t function, uint8_t al, uint16_t) {
  constexpr uint16_t kNoFossil = 0x0000;
  if (!line_) {
    // No line chosen yet: an idle port without a FOSSIL whose carrier lasts
    // until a hang-up signal; nothing is sent or received.
    switch (function) {
      case kInt14Init:
        return kNoFossil;
      case kInt14Status:
        return console_->Hangup() ? kLineIdle | kStatusClearToSend
                                  : kLineIdle | kStatusClearToSend | kStatusCarrier;
      case kInt14Send:
        return kLineIdle;
      case kInt14Receive:
        return kLineTimedOut;
      default:
        return 0;
    }
  }
  LineTransport& line = *line_;
  switch (function) {
    case kInt14Send:
      line.Send(al);
      return line.Connected() ? kLineIdle : kLineTimedOut;
    case kInt14Receive: {
      // The program asks only after data ready; without a byte this answers
      // at once with the time-out bit instead of waiting.
      const int byte = line.Receive();
      return byte < 0 ? kLineTimedOut : static_cast<uint16_t>(kLineIdle | byte);
    }
    case kInt14Status: {
      uint16_t status = line.Status();
      if (console_->Hangup()) status &= static_cast<uint16_t>(~kStatusCarrier);
      return status;
    }
    case kInt14Init:
      return line.Connected() ? kFossilSignature : kNoFossil;
    case kInt14Release:
      line.Release();
      return 0;
    case kInt14Drain:
      line.Drain();
      return 0;
    case kInt14FlowControl:
      line.FlowControl(al);
      return 0;
    case kInt14Watchdog:
      line.SetWatchdog(al != 0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace skarrow

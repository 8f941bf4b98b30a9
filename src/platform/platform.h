#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log_sink.h"
#include "text/rlogin.h"
#include "text/input_file.h"

namespace skarrow {

// How a file is shared with the other copies of the program while it is open.
// DenyWrite and Exclusive are advisory locks that every copy honours.
enum class Share { DenyNone, DenyWrite, Exclusive };

enum class OpenStatus {
  Ok,
  Held,     // another copy of the program holds a lock that conflicts
  Missing,  // the file does not exist
  Failed,   // any other failure; the error number says which
};

// The INT 14h function numbers of the serial services.
inline constexpr uint8_t kInt14Send = 0x01;
inline constexpr uint8_t kInt14Receive = 0x02;
inline constexpr uint8_t kInt14Status = 0x03;
inline constexpr uint8_t kInt14Init = 0x04;
inline constexpr uint8_t kInt14Release = 0x05;
inline constexpr uint8_t kInt14Drain = 0x08;
inline constexpr uint8_t kInt14FlowControl = 0x0F;
inline constexpr uint8_t kInt14Watchdog = 0x14;
inline constexpr uint16_t kFossilSignature = 0x1954;
// Bits of the status word (function 03h).
inline constexpr uint16_t kStatusDataReady = 0x0100;
inline constexpr uint16_t kStatusClearToSend = 0x0010;
inline constexpr uint16_t kStatusCarrier = 0x0080;

// How the caller's line is reached. BBSes hand a native door its caller on
// standard input/output (the default), as a socket or tty left open for it
// (/H<fd>), or as a serial device (/T<path>).
enum class LineKind : uint8_t { StandardIo, InheritedDescriptor, SerialDevice };
struct LineChoice {
  LineKind kind = LineKind::StandardIo;
  int descriptor = -1;  // InheritedDescriptor
  std::string device;   // SerialDevice
  // The connection opens with an RLOGIN handshake and then carries plain
  // 8-bit bytes: no telnet, even on a TCP socket.
  bool rlogin = false;
};

// What a descriptor that a BBS names for the caller's line is.
enum class DescriptorKind : uint8_t {
  NotOpen,            // no such descriptor is open (the program's own do not count)
  TcpSocket,          // a TCP/IP connection (IPv4 or IPv6)
  OtherSocket,        // a socket of another family or type
  NotSocket,          // a terminal, device, pipe or file
  ListeningSocket,    // a socket that waits for connections, not one
  UnconnectedSocket,  // a stream socket with no other end (never connected, or reset)
};

// The one seam between the program and the operating system. Everything that
// reads the clock, waits, touches a file, the console, the caller's line or the
// process goes through it; tests hand in a fake.
class Platform {
 public:
  virtual ~Platform() = default;

  // ---- local console (the sysop's screen and keyboard) ----
  // Writes bytes to the local screen at once; "\n" reaches a terminal as CR LF
  // and CP437 bytes are shown as their glyphs on a UTF-8 terminal. Discarded
  // when there is no local console.
  virtual void WriteLocal(std::string_view bytes) = 0;
  // True when a key code is waiting on the local keyboard. Never blocks.
  virtual bool LocalKeyWaiting() = 0;
  // Takes the next key code in the PC convention: an ordinary key is its code,
  // an extended key is 0 followed by its scan code (both readable at once).
  // Returns 0 when nothing is waiting.
  virtual uint8_t ReadLocalKey() = 0;
  // True when someone can see the local screen: it is a terminal that still
  // takes the text. A sysop's monitor attached to the node, once there is
  // one, counts as well. False with the caller on standard input/output.
  virtual bool LocalScreenSeen() = 0;

  // ---- clock and waiting ----
  // The clock that the time passing is measured on, in milliseconds: the
  // caller's minutes, the inactivity limit, countdowns, pauses and the pace
  // of the game's ticks. It never steps: a wall clock set forward or back
  // (NTP, the sysop, a resumed virtual machine) leaves it alone. It counts
  // the time a suspended machine slept, as the caller's minutes pass then
  // too. Its zero is arbitrary.
  virtual int64_t ClockMs() = 0;
  // The same clock in whole seconds. IdleWait's `until` is such a reading.
  int32_t Now() { return static_cast<int32_t>(ClockMs() / 1000); }
  // The wall clock in whole seconds since 1970, which may step: for what
  // shows the time of day and for a seed that differs from run to run.
  virtual int64_t WallSeconds() = 0;
  // Sleeps (never spins) for the given milliseconds. Ends early, or at once,
  // when the caller hangs up: a hang-up signal, or a hang-up that the
  // caller's line reports (end of file, POLLHUP, a reset, a dropped carrier).
  virtual void SleepMs(int milliseconds) = 0;
  // Sleeps as SleepMs does until ClockMs() reaches `dueMs`; returns at once
  // when it already has. Ends early on a hang-up as SleepMs does.
  virtual void SleepUntilMs(int64_t dueMs) = 0;
  // Sleeps for the given milliseconds even when the caller hangs up: a pause
  // that gives the sysop time to read a message. A second hang-up signal
  // still ends the program at once.
  virtual void SleepThroughHangup(int milliseconds) = 0;
  // The wait of a polling loop that found nothing: sleeps until something
  // can change. Returns when a key arrives (the keyboard, a sysop's monitor),
  // a byte arrives on the caller's line (only when `callerInput`: a loop
  // that does not read the line is not woken by it), the caller hangs up, a
  // signal arrives, or the clock (as Now() reads it) reaches the second
  // `until`; without `until` nothing but those ends it. An `until` that has
  // already come is the next second, so a loop never spins. The wait may end
  // early now and then; the loop looks again and waits again.
  virtual void IdleWait(std::optional<int32_t> until, bool callerInput) = 0;
  // True once SIGHUP or SIGTERM (or SIGINT) has arrived: counts as a carrier loss.
  virtual bool HangupPending() = 0;
  // The name of the first hang-up signal that arrived ("SIGHUP"), or empty
  // when none did (a hang-up of the line itself, or none at all).
  virtual std::string HangupSignalName() { return std::string(); }
  // Waits (sleeping, never spinning) until a byte from the caller can be
  // read, the caller's line hangs up, a hang-up signal arrives, or the given
  // milliseconds have passed: the rest of a key's sequence from the caller.
  // Returns at once without a caller's line (as here, for a platform that
  // has none).
  virtual void WaitForCallerByte(int milliseconds) { static_cast<void>(milliseconds); }

  // ---- the caller's line: INT 14h-style serial services ----
  // Chooses the transport behind the serial services. Called once at
  // start-up, after the drop file was read and only for a remote caller,
  // before any serial call. With StandardIo there is no local console from
  // then on: local text is discarded and the keyboard has no keys. When
  // standard input and output are one TCP socket (inetd and the like),
  // StandardIo is that socket with telnet handling, exactly as /H0.
  virtual void ChooseLine(const LineChoice& choice) = 0;
  virtual uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) = 0;
  // The start goes on without the caller after all (no carrier, and the
  // sysop plays locally): the line is given back as the BBS left it and no
  // longer watched, so its lost carrier does not cut the game's pauses. No
  // serial call follows.
  virtual void DropLine() = 0;
  // What descriptor `fd`, inherited from the BBS, is; looked at, not taken
  // over. A platform without inherited descriptors has none open.
  virtual DescriptorKind DescribeDescriptor(int) { return DescriptorKind::NotOpen; }
  // Why the chosen line cannot be used (a descriptor that is not open or is
  // the program's own, a socket that is listening or not connected, a
  // missing device), or empty when it can.
  virtual std::string LineProblem() { return std::string(); }
  // True when ChooseLine found StandardIo to be a TCP socket and took it
  // over as /H0 (speaking telnet on it, or RLOGIN when chosen).
  virtual bool LineIsSocketOnStandardIo() { return false; }
  // The other end of the caller's line when it is an internet socket, in
  // numeric form ("192.0.2.7", "2001:db8::7"; an IPv4 peer of an IPv6
  // socket in its IPv4 form), or empty.
  virtual std::string LinePeerAddress() { return std::string(); }
  // With LineChoice::rlogin: how far the client's opening has come, read
  // from the line as it arrives. Never waits (the platform's waits wake on
  // its bytes). Complete: `opening` holds its fields, the client has been
  // answered (and asked for its window size) and everything after is the
  // caller's bytes, without the client's window-size messages. Malformed:
  // `problem` says why; nothing has been answered and nothing the program
  // sends reaches the client. Until the opening is complete, nothing the
  // program sends goes out. Without an RLOGIN line: Malformed.
  virtual RloginOpeningReader::State LineOpening(RloginOpening& opening, std::string& problem) {
    static_cast<void>(opening);
    problem = "the caller's line is no RLOGIN connection";
    return RloginOpeningReader::State::Malformed;
  }

  // ---- files ----
  // Names are the program's own: a backslash is a directory separator, and when
  // the exact name does not exist a case-insensitive match in the same
  // directory is used. `error` receives errno on failure (2 for a missing file).
  // Only regular files (or links to them) are opened, read or replaced: a
  // directory fails with EISDIR, a FIFO, device or socket with EINVAL, at once.
  // A lock another copy holds is waited for a moment (a quarter of a second)
  // before the open answers Held.
  virtual OpenStatus OpenRead(const std::string& name, Share share,
                              std::unique_ptr<InputFile>& file, int& error) = 0;
  // Creates the file when it does not exist, or finds it empty, and then
  // writes `content` to it, all under an exclusive lock. Ok when the file exists
  // afterwards (whoever created it), Held when another copy holds it.
  virtual OpenStatus CreateIfMissing(const std::string& name, std::string_view content,
                                     int& error) = 0;
  // Replaces the file by a new one with `content`: written to a temporary file
  // in the same directory, flushed to disk and renamed over the name, so the
  // old or the new content is always whole. The caller holds the exclusive
  // lock of the old file (from OpenRead) while it calls this. False, with
  // `error`, when nothing could be written; the old file is then unchanged.
  virtual bool ReplaceFile(const std::string& name, std::string_view content, int& error) = 0;
  // Adds `content` at the end of an existing file in one write and flushes
  // it to disk before it answers, so what was appended is there after a
  // power cut. The file is not created: Missing when there is none. The
  // caller holds the lock that the file's writers agree on. On Failed (with
  // `error`) nothing or only part of `content` may have reached the file.
  virtual OpenStatus AppendFile(const std::string& name, std::string_view content, int& error) = 0;

  // ---- the node's log ----
  // The log the door's events go to. `target` is the sysop's choice on the
  // command line, empty when none was made; then the environment variable
  // SKARROW_LOG decides, and without it the system log. A target is
  // "syslog", "none" (no log at all: the result is empty) or a file name.
  virtual std::unique_ptr<LogSink> OpenLog(const std::string& target) {
    static_cast<void>(target);
    return nullptr;
  }

  // ---- the node's number ----
  // The running nodes of one door folder share their numbers through the
  // node folder (that of the sysop's monitor). TakeNodeNumber takes the
  // lowest number from 1 up that no running node uses and holds it until the
  // program ends, however it ends (a kill included): then it is free again.
  // Two programs that start at once never take the same number. Empty, with
  // `why`, when there is no node folder to keep them in (it can't be used).
  virtual std::optional<int> TakeNodeNumber(std::string& why) {
    why = "no node folder";
    return std::nullopt;
  }
  // Marks `node`, the number the BBS gave this node, as used until the
  // program ends, so that TakeNodeNumber passes it by; any number of
  // programs may mark the same one. Numbers below 1 are not marked.
  virtual void MarkNodeNumber(int node) { static_cast<void>(node); }

  // ---- secrets ----
  // A salted, deliberately slow hash of `secret` that holds its salt and
  // its parameters (never the secret itself), as one line of printable
  // ASCII without blanks, to be kept in a file. Empty when none can be made.
  virtual std::string HashSecret(std::string_view secret) {
    static_cast<void>(secret);
    return std::string();
  }
  // True when `hash` (from HashSecret) was made from `secret`.
  virtual bool SecretMatches(std::string_view hash, std::string_view secret) {
    static_cast<void>(hash);
    static_cast<void>(secret);
    return false;
  }

  // ---- the game's random numbers ----
  // A number to take instead of the game's next pseudo-random number, so a
  // test can choose them; nothing lets the game draw its own, as it always
  // does outside tests.
  virtual std::optional<int> ScriptedRandom() { return std::nullopt; }

  // ---- the process ----
  // Ends the program with the exit code, restoring the terminal. Never returns.
  [[noreturn]] virtual void Terminate(int code) = 0;
};

}  // namespace skarrow

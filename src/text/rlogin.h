#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

// RLOGIN (RFC 1282). A client opens the connection with four NUL-ended
// strings: an empty one, the client's user name, the server's user name and
// "terminal/speed". The server answers one NUL byte, and from then on the
// connection carries the caller's 8-bit bytes both ways, apart from the
// client's window-size messages (FF FF 's' 's' and four 16-bit numbers) and
// the server's control bytes, which go as TCP urgent data.

// The most bytes each field of the opening may hold, its NUL not counted.
// A BBS puts a password (or the caller's name) into the client's user name,
// "[TAG]alias" into the server's and "ansi/38400" or "xtrn=<code>" into the
// terminal field; every real one is far shorter. A longer field ends the
// reading at once, so a client that sends megabytes of name costs nothing.
inline constexpr std::size_t kRloginUserLimit = 64;
inline constexpr std::size_t kRloginTerminalLimit = 64;
// The server's answer to a good opening, and the urgent byte with which it
// asks the client for its window size.
inline constexpr char kRloginAnswer = '\0';
inline constexpr uint8_t kRloginAskWindow = 0x80;
// The length of a window-size message.
inline constexpr std::size_t kRloginWindowMessage = 12;

struct RloginOpening {
  std::string clientUser;  // the client's user name: a BBS puts the caller's password here
  std::string serverUser;  // the server's user name: "[TAG]alias" from a BBS
  std::string terminal;    // "ansi/38400", or "xtrn=<code>"
};

// Reads the opening as it arrives, in pieces of any size. Pure.
class RloginOpeningReader {
 public:
  enum class State : uint8_t { Waiting, Complete, Malformed };

  // Takes bytes of the connection while the opening lasts. Returns how many
  // of `bytes` it took: once Complete, the rest are the caller's data; once
  // Malformed, nothing more is taken.
  std::size_t Feed(std::string_view bytes);
  State state() const { return state_; }
  // The three fields, once Complete.
  const RloginOpening& opening() const { return opening_; }
  // Why the opening is malformed: the first byte is not a NUL, a field is
  // longer than its limit, or a field holds a control byte. Empty otherwise.
  const std::string& problem() const { return problem_; }

 private:
  bool Take(uint8_t byte);
  void Fail(std::string problem);

  State state_ = State::Waiting;
  int field_ = -1;  // -1: the leading NUL; 0, 1, 2: the three fields
  RloginOpening opening_;
  std::string problem_;
};

// Takes the client's window-size messages out of the caller's bytes, in
// pieces of any size. Pure. A byte FF (or FF FF, FF FF 's') that may begin a
// message is held back until the next byte says whether it does.
class RloginWindowFilter {
 public:
  // Appends the caller's bytes of `bytes` to `data`.
  void Feed(std::string_view bytes, std::string& data);
  // The window size of the last whole message: rows and columns (0 before one came).
  uint16_t rows() const { return rows_; }
  uint16_t columns() const { return columns_; }
  int messages() const { return messages_; }

 private:
  void Take(uint8_t byte, std::string& data);

  uint8_t held_[kRloginWindowMessage] = {};
  std::size_t matched_ = 0;  // bytes of a message seen so far
  uint16_t rows_ = 0;
  uint16_t columns_ = 0;
  int messages_ = 0;
};

}  // namespace skarrow

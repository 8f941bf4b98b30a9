#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skarrow {

// Telnet bytes the line uses.
inline constexpr uint8_t kTelnetIac = 255;
inline constexpr uint8_t kTelnetDont = 254;
inline constexpr uint8_t kTelnetDo = 253;
inline constexpr uint8_t kTelnetWont = 252;
inline constexpr uint8_t kTelnetWill = 251;
inline constexpr uint8_t kTelnetSb = 250;
inline constexpr uint8_t kTelnetSe = 240;
inline constexpr uint8_t kTelnetOptionEcho = 1;
inline constexpr uint8_t kTelnetOptionSga = 3;  // suppress go-ahead

// What the door says when a telnet connection starts: it echoes and wants no
// go-ahead, which puts the client in character mode.
std::string TelnetOpening();

// The bytes to put on the socket for the program's bytes: each 255 is doubled,
// everything else (CP437 included) goes as it is.
std::string TelnetEncode(std::string_view bytes);

// `out` is what the door puts on a telnet socket (doubled 255s and its own
// three-byte commands). When only `written` bytes of it went out, the end of
// the sequence they stop in: a cut after a lone IAC or in a command returns
// where that sequence ends, so its rest can still be sent; otherwise `written`.
std::size_t TelnetSequenceEnd(std::string_view out, std::size_t written);

// Takes the bytes a telnet client sends apart: data bytes for the program on
// one side, the door's answers to the client's negotiation on the other.
// IAC IAC gives 255; CR NUL and CR LF give CR; commands, negotiation and
// subnegotiation are consumed. Pure and incremental: a sequence may be split
// across any number of calls.
class TelnetDecoder {
 public:
  // Decodes `bytes`; data goes to the end of `data`, answers to `reply`.
  void Feed(std::string_view bytes, std::string& data, std::string& reply);

 private:
  enum class State : uint8_t { Data, Cr, Iac, Option, Sub, SubIac };
  void Negotiate(uint8_t command, uint8_t option, std::string& reply);

  State state_ = State::Data;
  uint8_t command_ = 0;
  std::size_t subLength_ = 0;
  // The options the door has offered (ECHO, SGA) and whether the client's
  // SGA is accepted; answers are given only for a change, so no loop starts.
  bool echoOn_ = true;
  bool sgaOn_ = true;
  bool clientSga_ = false;
};

}  // namespace skarrow

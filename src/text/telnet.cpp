#include "text/telnet.h"

#include <algorithm>

#include "text/key_codes.h"

namespace skarrow {

namespace {

// A subnegotiation longer than this is taken as a broken client: the door
// goes back to reading data rather than swallowing the caller's keys for ever.
constexpr std::size_t kSubLimit = 4096;

void Command(std::string& out, uint8_t command, uint8_t option) {
  out.push_back(static_cast<char>(kTelnetIac));
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetOpening() {
  std::string out;
  Command(out, kTelnetWill, kTelnetOptionEcho);
  Command(out, kTelnetWill, kTelnetOptionSga);
  return out;
}

std::string TelnetEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kTelnetIac) out.push_back(c);
  }
  return out;
}

std::size_t TelnetSequenceEnd(std::string_view out, std::size_t written) {
  std::size_t at = 0;
  while (at < written && at < out.size()) {
    if (static_cast<uint8_t>(out[at]) != kTelnetIac || at + 1 >= out.size()) {
      ++at;
      continue;
    }
    // IAC IAC is a data byte; IAC WILL/WONT/DO/DONT takes an option byte.
    at += static_cast<uint8_t>(out[at + 1]) >= kTelnetWill && static_cast<uint8_t>(out[at + 1]) != kTelnetIac ? 3 : 2;
  }
  return std::min(at, out.size());
}

void TelnetDecoder::Negotiate(uint8_t command, uint8_t option, std::string& reply) {
  const bool ours = option == kTelnetOptionEcho || option == kTelnetOptionSga;
  bool& on = option == kTelnetOptionEcho ? echoOn_ : sgaOn_;
  switch (command) {
    case kTelnetDo:
      if (!ours) {
        Command(reply, kTelnetWont, option);
      } else if (!on) {
        on = true;
        Command(reply, kTelnetWill, option);
      }
      break;
    case kTelnetDont:
      if (ours && on) {
        on = false;
        Command(reply, kTelnetWont, option);
      }
      break;
    case kTelnetWill:
      // The client may suppress its go-ahead too; it may not echo (the door
      // echoes what it wants shown), nor switch on anything else.
      if (option == kTelnetOptionSga) {
        if (!clientSga_) {
          clientSga_ = true;
          Command(reply, kTelnetDo, option);
        }
      } else {
        Command(reply, kTelnetDont, option);
      }
      break;
    default:  // WONT
      if (option == kTelnetOptionSga && clientSga_) {
        clientSga_ = false;
        Command(reply, kTelnetDont, option);
      }
      break;
  }
}

void TelnetDecoder::Feed(std::string_view bytes, std::string& data, std::string& reply) {
  for (char c : bytes) {
    const uint8_t byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::Cr:
        // The NUL or LF that a telnet client puts after CR belongs to the CR.
        state_ = State::Data;
        if (c == '\0' || byte == kLineFeed) break;
        [[fallthrough]];
      case State::Data:
        if (byte == kTelnetIac) {
          state_ = State::Iac;
        } else {
          data.push_back(c);
          if (byte == kCarriageReturn) state_ = State::Cr;
        }
        break;
      case State::Iac:
        if (byte == kTelnetIac) {
          data.push_back(c);
          state_ = State::Data;
        } else if (byte >= kTelnetWill) {
          command_ = byte;
          state_ = State::Option;
        } else if (byte == kTelnetSb) {
          subLength_ = 0;
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA, AYT, BRK, ...: nothing for the game
        }
        break;
      case State::Option:
        Negotiate(command_, byte, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        if (byte == kTelnetIac) {
          state_ = State::SubIac;
        } else if (++subLength_ > kSubLimit) {
          state_ = State::Data;
        }
        break;
      case State::SubIac:
        // IAC SE ends it; IAC IAC is a 255 inside it; anything else is a
        // broken sequence that is still part of the subnegotiation.
        state_ = byte == kTelnetSe ? State::Data : State::Sub;
        break;
    }
  }
}

}  // namespace skarrow

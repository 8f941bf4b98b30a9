#include "text/rlogin.h"

#include <cstdio>

namespace skarrow {

namespace {

constexpr const char* kFieldNames[] = {"client user name", "server user name", "terminal"};
constexpr uint8_t kCookie = 0xFF;
constexpr uint8_t kSizeMark = 's';
// The cookie and the two marks: FF FF 's' 's'.
constexpr std::size_t kMessageHead = 4;

bool ControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

void RloginOpeningReader::Fail(std::string problem) {
  state_ = State::Malformed;
  problem_ = std::move(problem);
}

bool RloginOpeningReader::Take(uint8_t byte) {
  if (field_ < 0) {
    if (byte != 0) {
      char text[64];
      std::snprintf(text, sizeof text, "the opening begins with byte 0x%02x, not a NUL", byte);
      Fail(text);
      return false;
    }
    field_ = 0;
    return true;
  }
  std::string& field = field_ == 0 ? opening_.clientUser : field_ == 1 ? opening_.serverUser : opening_.terminal;
  if (byte == 0) {
    if (++field_ == 3) state_ = State::Complete;
    return true;
  }
  const std::size_t limit = field_ == 2 ? kRloginTerminalLimit : kRloginUserLimit;
  if (field.size() >= limit) {
    char text[96];
    std::snprintf(text, sizeof text, "the %s is longer than %zu bytes", kFieldNames[field_], limit);
    Fail(text);
    return false;
  }
  // Names and the terminal go into the log and onto screens; a control byte
  // in them comes from no real client.
  if (ControlByte(byte)) {
    char text[96];
    std::snprintf(text, sizeof text, "the %s holds the control byte 0x%02x", kFieldNames[field_], byte);
    Fail(text);
    return false;
  }
  field.push_back(static_cast<char>(byte));
  return true;
}

std::size_t RloginOpeningReader::Feed(std::string_view bytes) {
  std::size_t taken = 0;
  while (state_ == State::Waiting && taken < bytes.size()) {
    if (!Take(static_cast<uint8_t>(bytes[taken]))) break;
    ++taken;
  }
  return taken;
}

void RloginWindowFilter::Take(uint8_t byte, std::string& data) {
  const bool fits = matched_ < 2 ? byte == kCookie : matched_ < kMessageHead ? byte == kSizeMark : true;
  if (fits) {
    held_[matched_++] = byte;
    if (matched_ == kRloginWindowMessage) {
      rows_ = static_cast<uint16_t>(held_[4] << 8 | held_[5]);
      columns_ = static_cast<uint16_t>(held_[6] << 8 | held_[7]);
      ++messages_;
      matched_ = 0;
    }
    return;
  }
  // FF FF FF: the first FF was the caller's, the last two may still begin a
  // message.
  if (matched_ == 2 && byte == kCookie) {
    data.push_back(static_cast<char>(kCookie));
    return;
  }
  // No message after all: what was held is the caller's. The byte that broke
  // the pattern is no FF (or no 's' after FF FF 's'), so nothing held can
  // begin a message again; the byte itself may.
  data.append(reinterpret_cast<const char*>(held_), matched_);
  matched_ = 0;
  if (byte == kCookie) {
    held_[matched_++] = byte;
  } else {
    data.push_back(static_cast<char>(byte));
  }
}

void RloginWindowFilter::Feed(std::string_view bytes, std::string& data) {
  for (char c : bytes) Take(static_cast<uint8_t>(c), data);
}

}  // namespace skarrow

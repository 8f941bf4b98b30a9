/*
 * Writes and parses the two opening lines of the monitor conversation, and builds and measures the
 * frames that follow them. Both lines begin with a word and a version, which SplitHead takes apart
 * for the two parsers. Field values go through EscapeField when written and UnescapeField when
 * read, so a tab or line feed inside a value cannot be taken for a separator. Nothing here touches
 * a socket: callers pass in lines and buffers.
 */
#include "text/monitor_protocol.h"

#include <cstdio>

namespace skarrow {

namespace {

struct RequestWord {
  MonitorRequest request;
  std::string_view word;
};
// Used by HelloLine and ParseHello alike; a request without an entry would be sent as an empty
// word and refused as Garbage.
constexpr RequestWord kRequests[] = {
    {MonitorRequest::Status, "status"},
    {MonitorRequest::Attach, "attach"},
    {MonitorRequest::View, "view"},
    {MonitorRequest::Take, "take"},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "<word> <version> <rest>": the rest, or false when the line does not
// start with the word and a number.
bool SplitHead(std::string_view line, std::string_view word, int& version, std::string_view& rest) {
  // The + 2 asks for the space and at least one character after it, and is tested before
  // line[word.size()] is read.
  if (line.substr(0, word.size()) != word || line.size() < word.size() + 2 || line[word.size()] != ' ') return false;
  line.remove_prefix(word.size() + 1);
  version = 0;
  std::size_t digits = 0;
  // Six digits keep the number well within an int; a seventh stays at the front of `rest`.
  while (digits < line.size() && digits < 6 && line[digits] >= '0' && line[digits] <= '9') {
    version = version * 10 + (line[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  rest = line.substr(digits);
  return true;
}

}  // namespace

// The first of several equal keys wins, and a missing field looks the same as an empty one.
std::string NodeAnswer::Field(std::string_view key) const {
  for (const MonitorField& field : fields) {
    if (field.first == key) return field.second;
  }
  return std::string();
}

std::string HelloLine(MonitorRequest request) {
  std::string line = std::string(kMonitorHelloWord) + " " + std::to_string(kMonitorProtocolVersion) + " ";
  for (const RequestWord& r : kRequests) {
    if (r.request == request) line.append(r.word);
  }
  return line + "\n";
}

HelloStatus ParseHello(std::string_view line, MonitorRequest& request) {
  int version = 0;
  std::string_view rest;
  if (!SplitHead(line, kMonitorHelloWord, version, rest)) return HelloStatus::Garbage;
  // Compared before the rest is looked at, so a peer of another version gets OtherVersion even if
  // its line goes on differently.
  if (version != kMonitorProtocolVersion) return HelloStatus::OtherVersion;
  if (rest.empty() || rest[0] != ' ') return HelloStatus::Garbage;
  rest.remove_prefix(1);
  for (const RequestWord& r : kRequests) {
    if (rest == r.word) {
      request = r.request;
      return HelloStatus::Ok;
    }
  }
  return HelloStatus::Garbage;
}

// Only the values are escaped: the answer word and the keys must not contain a tab or line feed,
// nor a key an '='.
std::string AnswerLine(std::string_view answer, const std::vector<MonitorField>& fields) {
  std::string line = std::string(kNodeAnswerWord) + " " + std::to_string(kMonitorProtocolVersion) + " ";
  line.append(answer);
  for (const MonitorField& field : fields) {
    line += '\t';
    line += field.first;
    line += '=';
    line += EscapeField(field.second);
  }
  return line + "\n";
}

bool ParseAnswer(std::string_view line, NodeAnswer& answer) {
  int version = 0;
  std::string_view rest;
  if (!SplitHead(line, kNodeAnswerWord, version, rest) || version != kMonitorProtocolVersion) return false;
  if (rest.empty() || rest[0] != ' ') return false;
  rest.remove_prefix(1);
  std::size_t tab = rest.find('\t');
  answer.answer = std::string(rest.substr(0, tab));
  answer.fields.clear();
  while (tab != std::string_view::npos) {
    rest.remove_prefix(tab + 1);
    tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    const std::size_t equals = field.find('=');
    // A field without '=' is skipped; `tab` has already moved on, so the loop still advances.
    if (equals == std::string_view::npos) continue;
    answer.fields.emplace_back(std::string(field.substr(0, equals)), UnescapeField(field.substr(equals + 1)));
  }
  return !answer.answer.empty();
}

std::string EscapeField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 32 || byte > 126 || c == '\\') {
      // Room for the backslash, the x, two digits and the NUL: a tab becomes \x09.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes EscapeField in one pass. As a backslash is itself written \x5C, a value holding the
// literal text \x41 travels as \x5Cx41 and comes back unchanged. An incomplete or malformed escape
// is copied as it stands.
std::string UnescapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
        HexDigit(text[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

void AppendFrames(std::string& out, char type, std::string_view payload) {
  // The body runs before the test so that an empty payload still gives one frame, of length 0. A
  // payload of 70000 bytes gives two, of 65535 and 4465.
  do {
    const std::size_t part = payload.size() < kFramePayloadLimit ? payload.size() : kFramePayloadLimit;
    out += type;
    out += static_cast<char>(part >> 8);
    out += static_cast<char>(part & 0xFF);
    out.append(payload.substr(0, part));
    payload.remove_prefix(part);
  } while (!payload.empty());
}

std::size_t FrameLength(std::string_view bytes) {
  if (bytes.size() < kFrameHeader) return 0;
  // The casts to uint8_t keep bytes above 127 from counting as negative. Length bytes 01 2C give 3
  // + 256 + 44 = 303, which may be more than `bytes` holds yet, so the caller must compare.
  return kFrameHeader + (static_cast<std::size_t>(static_cast<uint8_t>(bytes[1])) << 8) +
         static_cast<uint8_t>(bytes[2]);
}

}  // namespace skarrow

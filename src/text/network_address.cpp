/*
 * Parses IPv4 and IPv6 text into one 16-byte form and tests whether an address lies in a network.
 * An IPv4 address is stored in its mapped IPv6 form and an IPv4 prefix is raised by 96 to match,
 * so InNetwork needs just one loop for both families. ParseNetwork relies on ParseAddress for the
 * part before the slash, and both return nullopt for malformed text.
 */
#include "text/network_address.h"

#include <string>
#include <vector>

namespace skarrow {

namespace {

constexpr std::size_t kV4MappedAt = 12;  // ::ffff:a.b.c.d keeps a.b.c.d in the last four bytes
constexpr int kV4Prefix = 96;            // the bits before an IPv4 address in its IPv6 form

bool Digit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (Digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of 1 to `maxDigits` digits, the whole text.
std::optional<int> Decimal(std::string_view text, std::size_t maxDigits) {
  // The length cap also keeps the value from overflowing. Leading zeros are accepted and stay
  // decimal: "010" is 10.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!Digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Neighbouring separators give empty parts, which the callers then reject: "1..2" splits into "1",
// "" and "2". The parts are views into `text` and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool ParseV4(std::string_view text, uint8_t* out) {
  const std::vector<std::string_view> parts = Split(text, '.');
  if (parts.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<int> part = Decimal(parts[i], 3);
    if (!part || *part > 255) return false;
    out[i] = static_cast<uint8_t>(*part);
  }
  return true;
}

// The 16-bit groups of one side of "::" (or of the whole address), the last
// of which may be a dotted IPv4 address (two groups) when `v4Allowed`.
bool ParseGroups(std::string_view text, bool v4Allowed, std::vector<uint8_t>& out) {
  // One side of "::" may be empty, as the left one is in "::1".
  if (text.empty()) return true;
  const std::vector<std::string_view> groups = Split(text, ':');
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string_view group = groups[i];
    if (v4Allowed && i + 1 == groups.size() && group.find('.') != std::string_view::npos) {
      uint8_t v4[4];
      if (!ParseV4(group, v4)) return false;
      out.insert(out.end(), v4, v4 + 4);
      continue;
    }
    if (group.empty() || group.size() > 4) return false;
    int value = 0;
    for (char c : group) {
      const int digit = HexValue(c);
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
  }
  return true;
}

// Fills only the bytes written out on either side of "::", so `address` must come in zeroed. For
// "2001:db8::1" the head takes bytes 0-3, the tail bytes 14-15, and bytes 4-13 stay as they were.
bool ParseV6(std::string_view text, NetworkAddress& address) {
  const std::size_t gap = text.find("::");
  std::vector<uint8_t> head;
  std::vector<uint8_t> tail;
  if (gap == std::string_view::npos) {
    if (!ParseGroups(text, true, head) || head.size() != 16) return false;
  } else {
    const std::string_view after = text.substr(gap + 2);
    if (after.find("::") != std::string_view::npos) return false;
    // The left side may not hold a dotted IPv4 address, since that can only end the whole address.
    if (!ParseGroups(text.substr(0, gap), false, head) || !ParseGroups(after, true, tail)) return false;
    if (head.size() + tail.size() > 14) return false;  // "::" stands for one group at least
  }
  std::size_t at = 0;
  for (uint8_t b : head) address.bytes[at++] = b;
  at = 16 - tail.size();
  for (uint8_t b : tail) address.bytes[at++] = b;
  return true;
}

}  // namespace

std::optional<NetworkAddress> ParseAddress(std::string_view text) {
  NetworkAddress address;
  if (text.find(':') == std::string_view::npos) {
    if (!ParseV4(text, address.bytes.data() + kV4MappedAt)) return std::nullopt;
    address.bytes[10] = address.bytes[11] = 0xFF;
    return address;
  }
  if (!ParseV6(text, address)) return std::nullopt;
  return address;
}

std::optional<Network> ParseNetwork(std::string_view text) {
  const std::size_t slash = text.find('/');
  const std::optional<NetworkAddress> base = ParseAddress(text.substr(0, slash));
  if (!base) return std::nullopt;
  const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
  // Without a slash, all 128 bits count, so the network is that single address in either family.
  Network network{*base, 128};
  if (slash == std::string_view::npos) return network;
  const std::optional<int> prefix = Decimal(text.substr(slash + 1), 3);
  if (!prefix || *prefix > (v4 ? 32 : 128)) return std::nullopt;
  network.prefix = v4 ? kV4Prefix + *prefix : *prefix;
  return network;
}

bool InNetwork(const NetworkAddress& address, const Network& network) {
  int bits = network.prefix;
  for (std::size_t i = 0; i < address.bytes.size() && bits > 0; ++i, bits -= 8) {
    const int mask = bits >= 8 ? 0xFF : (0xFF << (8 - bits)) & 0xFF;
    if ((address.bytes[i] & mask) != (network.base.bytes[i] & mask)) return false;
  }
  return true;
}

}  // namespace skarrow

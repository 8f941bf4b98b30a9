#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skarrow {

// An internet address as IPv6 holds it: an IPv4 address is ::ffff:a.b.c.d,
// as a dual-stack socket reports an IPv4 peer, so either form of one address
// is the same address. Pure.
struct NetworkAddress {
  std::array<uint8_t, 16> bytes{};
  friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};

// An address with the number of its leading bits that count: 192.0.2.0/24,
// 2001:db8::/32; an address alone counts whole.
struct Network {
  NetworkAddress base;
  int prefix = 128;  // in the IPv6 form: an IPv4 /24 is 96 + 24
};

// The address in numeric form: dotted IPv4 ("192.0.2.7", each part 0-255 in
// decimal) or IPv6 ("2001:db8::7", "::1", "::ffff:192.0.2.7"). Nothing else
// (no host names, no zone, no blanks).
std::optional<NetworkAddress> ParseAddress(std::string_view text);
// An address, or an address, a slash and a prefix length (0-32 for IPv4,
// 0-128 for IPv6).
std::optional<Network> ParseNetwork(std::string_view text);
bool InNetwork(const NetworkAddress& address, const Network& network);

}  // namespace skarrow

/*
 * Checks that ParseAddress and ParseNetwork read IPv4 and IPv6 text strictly and that InNetwork
 * compares the leading bits. Both families share one 128-bit form, in which an IPv4 address is its
 * mapped address under ::ffff:0:0/96. Equal addresses therefore compare equal whichever way they
 * are written, and an IPv4 prefix is stored with 96 added. Names, zones and stray characters are
 * refused, not looked up or trimmed.
 */
#include "text/network_address.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

TEST(NetworkAddressTest, AddressesInBothFormsAreRead) {
  struct Case {
    const char* text;
    bool valid;
    const char* sameAs;  // another spelling of the same address, or nullptr
  };
  const Case cases[] = {
      {"127.0.0.1", true, "::ffff:127.0.0.1"},
      {"192.0.2.7", true, "::FFFF:C000:0207"},
      {"0.0.0.0", true, "::ffff:0:0"},
      {"255.255.255.255", true, nullptr},
      {"::1", true, "0:0:0:0:0:0:0:1"},
      {"::", true, "0:0:0:0:0:0:0:0"},
      {"2001:db8::7", true, "2001:0db8:0000:0000:0000:0000:0000:0007"},
      {"2001:db8:1::", true, "2001:db8:1:0:0:0:0:0"},
      {"fe80::1:2", true, "fe80:0:0:0:0:0:1:2"},
      {"256.0.0.1", false, nullptr},
      {"1.2.3", false, nullptr},
      {"1.2.3.4.5", false, nullptr},
      {"1..2.3", false, nullptr},
      {"1.2.3.4 ", false, nullptr},
      {"-1.2.3.4", false, nullptr},
      {"1234.0.0.1", false, nullptr},
      {"localhost", false, nullptr},
      {"bbs.example.org", false, nullptr},
      {"", false, nullptr},
      {":1", false, nullptr},
      {"1:::2", false, nullptr},
      {"1::2::3", false, nullptr},
      {"1:2:3:4:5:6:7:8:9", false, nullptr},
      {"1:2:3:4:5:6:7::8", false, nullptr},
      {"12345::", false, nullptr},
      {"g::1", false, nullptr},
      {"::1.2.3", false, nullptr},
      {"1.2.3.4::", false, nullptr},
      {"fe80::1%eth0", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseAddress(c.text);
    EXPECT_EQ(address.has_value(), c.valid);
    if (c.sameAs != nullptr) {
      const auto other = ParseAddress(c.sameAs);
      // Both have to hold a value before they are dereferenced, so a failure must stop the test
      // here.
      ASSERT_TRUE(address && other);
      EXPECT_EQ(*address, *other);
    }
  }
}

TEST(NetworkAddressTest, AnAddressIsInTheNetworksThatHoldIt) {
  struct Case {
    const char* address;
    const char* network;
    bool in;
  };
  const Case cases[] = {
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.8", "192.0.2.7", false},
      {"192.0.2.8", "192.0.2.0/24", true},
      {"192.0.3.8", "192.0.2.0/24", false},
      {"10.200.1.1", "10.0.0.0/8", true},
      {"11.0.0.1", "10.0.0.0/8", false},
      {"172.31.255.255", "172.16.0.0/12", true},
      {"172.32.0.0", "172.16.0.0/12", false},
      {"203.0.113.9", "0.0.0.0/0", true},
      {"::1", "0.0.0.0/0", false},
      {"::ffff:192.0.2.7", "192.0.2.0/24", true},
      {"192.0.2.7", "::ffff:192.0.2.0/120", true},
      {"2001:db8::7", "2001:db8::/32", true},
      {"2001:db9::7", "2001:db8::/32", false},
      {"::1", "::1", true},
      {"::2", "::1/127", false},
      {"::1", "::/0", true},
      {"127.0.0.1", "::1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " in " + c.network);
    const auto address = ParseAddress(c.address);
    const auto network = ParseNetwork(c.network);
    ASSERT_TRUE(address && network);
    EXPECT_EQ(InNetwork(*address, *network), c.in);
  }
}

TEST(NetworkAddressTest, APrefixMustFitItsAddress) {
  // The prefix is plain digits, at most 32 for IPv4 and 128 for IPv6. A sign, a second slash, an
  // empty number and the padded "0024" are refused.
  const char* const bad[] = {"192.0.2.0/33", "192.0.2.0/", "192.0.2.0/-1", "192.0.2.0/2a",
                             "::/129",       "192.0.2.0/24/8", "/24",       "192.0.2.0/0024"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseNetwork(text).has_value());
  }
  // 32 + 96 = 128 and 0 + 96 = 96, while an IPv6 prefix is kept as written.
  EXPECT_EQ(ParseNetwork("192.0.2.0/32")->prefix, 128);
  EXPECT_EQ(ParseNetwork("192.0.2.0/0")->prefix, 96);
  EXPECT_EQ(ParseNetwork("::/64")->prefix, 64);
}

}  // namespace
}  // namespace skarrow

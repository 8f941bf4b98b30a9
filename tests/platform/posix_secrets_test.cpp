#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/posix_platform.h"

namespace skarrow {
namespace {

// The door server keeps its players' passwords as these hashes.
TEST(PosixSecrets, AHashIsSaltedSlowAndMatchesOnlyItsSecret) {
  PosixPlatform platform;
  const std::string secret = "Sw0rdfish pass";
  const std::string first = platform.HashSecret(secret);
  const std::string second = platform.HashSecret(secret);
  ASSERT_EQ(first.rfind("$argon2id$", 0), 0u) << first;
  EXPECT_NE(first, second) << "a salt of its own for every hash";
  EXPECT_EQ(first.find("Sw0rdfish"), std::string::npos);
  EXPECT_EQ(first.find_first_of(" \t\r\n"), std::string::npos) << "one word, for a line of a file";
  EXPECT_TRUE(platform.SecretMatches(first, secret));
  EXPECT_TRUE(platform.SecretMatches(second, secret));
  for (const char* other : {"Sw0rdfish", "sw0rdfish pass", "Sw0rdfish pass ", ""}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(platform.SecretMatches(first, other));
  }
  EXPECT_FALSE(platform.SecretMatches("", secret));
  EXPECT_FALSE(platform.SecretMatches("$argon2id$v=19$broken", secret));
  EXPECT_FALSE(platform.SecretMatches(std::string(500, '$'), secret));
}

// Whether the password library is mapped into this process now.
bool SodiumMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libsodium") != std::string::npos;
}

// Every node would pay for the library's pages if it stayed in: it is there
// only while a password is hashed or checked.
TEST(PosixSecrets, ThePasswordLibraryIsLoadedOnlyWhileItWorks) {
  ASSERT_FALSE(SodiumMapped()) << "a process that checks no password never maps it";
  PosixPlatform platform;
  const std::string hash = platform.HashSecret("secret");
  ASSERT_FALSE(hash.empty());
  EXPECT_FALSE(SodiumMapped());
  EXPECT_TRUE(platform.SecretMatches(hash, "secret"));
  EXPECT_FALSE(SodiumMapped());
}

}  // namespace
}  // namespace skarrow

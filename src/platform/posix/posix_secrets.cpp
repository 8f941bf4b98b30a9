#ifdef SKARROW_HAVE_SODIUM
#include <sodium.h>
#endif

#include <string>

#include "platform/posix/posix_platform.h"

namespace skarrow {

#ifdef SKARROW_HAVE_SODIUM

namespace {

// Argon2id with 19 MiB and two passes: slow enough that a stolen file of
// hashes costs a guesser dearly, light enough for a node that starts for
// each caller on a machine with many nodes (a few tens of milliseconds).
constexpr unsigned long long kHashPasses = 2;
constexpr std::size_t kHashMemory = 19u * 1024u * 1024u;

}  // namespace

std::string PosixPlatform::HashSecret(std::string_view secret) {
  if (::sodium_init() < 0) return std::string();
  char hash[crypto_pwhash_STRBYTES] = {};
  if (::crypto_pwhash_str_alg(hash, secret.data(), secret.size(), kHashPasses, kHashMemory,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::string();
  }
  return hash;
}

bool PosixPlatform::SecretMatches(std::string_view hash, std::string_view secret) {
  if (::sodium_init() < 0 || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string stored(hash);
  return ::crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

#else

// Built without libsodium: no hash can be made, so no password is ever kept
// or matched, and a password-checked board's callers are refused.
std::string PosixPlatform::HashSecret(std::string_view) { return std::string(); }
bool PosixPlatform::SecretMatches(std::string_view, std::string_view) { return false; }

#endif

}  // namespace skarrow

#ifdef SKARROW_HAVE_SODIUM
#include <dlfcn.h>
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

// libsodium is loaded only while a password is hashed or checked, and let
// go again: linked in, its pages and the loader's own cost every node some
// 16-20 kB of private memory, though only a door server's password-checked
// callers ever use it. The header of the build fixes the calls' types; the
// library is the one of the header's soname (SKARROW_SODIUM_SONAME).
class Sodium {
 public:
  Sodium() : handle_(::dlopen(SKARROW_SODIUM_SONAME, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) return;
    init_ = reinterpret_cast<decltype(&::sodium_init)>(::dlsym(handle_, "sodium_init"));
    hash_ = reinterpret_cast<decltype(&::crypto_pwhash_str_alg)>(::dlsym(handle_, "crypto_pwhash_str_alg"));
    verify_ = reinterpret_cast<decltype(&::crypto_pwhash_str_verify)>(::dlsym(handle_, "crypto_pwhash_str_verify"));
    ready_ = init_ != nullptr && hash_ != nullptr && verify_ != nullptr && init_() >= 0;
  }
  ~Sodium() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  Sodium(const Sodium&) = delete;
  Sodium& operator=(const Sodium&) = delete;

  // False when the library or one of its calls is missing: no hash can be
  // made then, and no password matches.
  bool Ready() const { return ready_; }

  std::string Hash(std::string_view secret) const {
    char hash[crypto_pwhash_STRBYTES] = {};
    if (hash_(hash, secret.data(), secret.size(), kHashPasses, kHashMemory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
      return std::string();
    }
    return hash;
  }
  bool Verify(const std::string& hash, std::string_view secret) const {
    return verify_(hash.c_str(), secret.data(), secret.size()) == 0;
  }

 private:
  void* handle_;
  decltype(&::sodium_init) init_ = nullptr;
  decltype(&::crypto_pwhash_str_alg) hash_ = nullptr;
  decltype(&::crypto_pwhash_str_verify) verify_ = nullptr;
  bool ready_ = false;
};

}  // namespace

std::string PosixPlatform::HashSecret(std::string_view secret) {
  const Sodium sodium;
  return sodium.Ready() ? sodium.Hash(secret) : std::string();
}

bool PosixPlatform::SecretMatches(std::string_view hash, std::string_view secret) {
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const Sodium sodium;
  return sodium.Ready() && sodium.Verify(std::string(hash), secret);
}

#else

// Built without libsodium: no hash can be made, so no password is ever kept
// or matched, and a password-checked board's callers are refused.
std::string PosixPlatform::HashSecret(std::string_view) { return std::string(); }
bool PosixPlatform::SecretMatches(std::string_view, std::string_view) { return false; }

#endif

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One fuzz target is one file in fuzz/targets/ holding
//
//   SKARROW_FUZZ_TARGET(name) { ... use data and size ... }
//
// The fuzz build (SKARROW_FUZZ=ON) makes it the libFuzzer program fuzz_<name>;
// the normal test build compiles the same body into the replay test, which
// runs every file of fuzz/regressions/<name>/ and fuzz/corpus/<name>/ through it.
// A broken rule is reported with FuzzFailure, which never returns.

namespace skarrow::fuzz {

using TargetBody = void (*)(const uint8_t* data, std::size_t size);

struct RegisteredTarget {
  std::string name;
  TargetBody body;
};

// The targets compiled into this program (all of them in the replay test, one
// in a libFuzzer program).
std::vector<RegisteredTarget>& Targets();

struct TargetRegistration {
  TargetRegistration(const char* name, TargetBody body) { Targets().push_back({name, body}); }
};

// Reports a broken rule and ends the run: the libFuzzer program aborts (and
// keeps the input); the replay test records a failure and ends the run by
// throwing ProgramExit with this code, which the run's own catch hands on.
inline constexpr int kAbandonedRun = -77;
[[noreturn]] void FuzzFailure(const std::string& what);

}  // namespace skarrow::fuzz

#ifdef SKARROW_LIBFUZZER
#define SKARROW_FUZZ_TARGET(name)                                                      \
  static void FuzzBody_##name(const uint8_t* data, std::size_t size);                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {       \
    FuzzBody_##name(data, size);                                                       \
    return 0;                                                                          \
  }                                                                                    \
  static void FuzzBody_##name(const uint8_t* data, std::size_t size)
#else
#define SKARROW_FUZZ_TARGET(name)                                                      \
  static void FuzzBody_##name(const uint8_t* data, std::size_t size);                  \
  static const ::skarrow::fuzz::TargetRegistration kRegistration_##name{#name,         \
                                                                        FuzzBody_##name}; \
  static void FuzzBody_##name(const uint8_t* data, std::size_t size)
#endif

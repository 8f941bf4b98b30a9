#include <cstdio>
#include <cstdlib>

#include "harness/fuzz_target.h"

namespace skarrow::fuzz {

// In the libFuzzer program a broken rule is a crash: libFuzzer keeps the input.
void FuzzFailure(const std::string& what) {
  std::fprintf(stderr, "\n==== broken rule: %s\n", what.c_str());
  std::abort();
}

}  // namespace skarrow::fuzz

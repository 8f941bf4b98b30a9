/*
 * Keeps the list in a function-local static, so targets that register during static initialisation
 * find it constructed whatever the order of their files.
 */
#include "harness/fuzz_target.h"

namespace skarrow::fuzz {

std::vector<RegisteredTarget>& Targets() {
  static std::vector<RegisteredTarget> targets;
  return targets;
}

}  // namespace skarrow::fuzz

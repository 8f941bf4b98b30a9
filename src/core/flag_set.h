#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace skarrow {

using FlagSet = uint32_t;

struct FlagCondition {
  FlagSet mustSet = 0;
  FlagSet mustClear = 0;
};

struct FlagChange {
  FlagSet set = 0;
  FlagSet clear = 0;
  FlagSet toggle = 0;
};

inline constexpr std::size_t kMaxFlagNames = 32;

// Flag names from the parameters file; the k-th name (from 1) is flag k.
struct FlagNames {
  std::array<std::string, kMaxFlagNames> names;
  std::size_t count = 0;
};

}  // namespace skarrow

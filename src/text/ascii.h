#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skarrow {

// Case rules of the program's keywords, keys and names: ASCII letters only,
// whatever the locale, so CP437 bytes are never changed.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr uint8_t AsciiUpper(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// True when `text` begins with `prefix`, letters compared without regard to case.
constexpr bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
  }
  return true;
}

// True when both are the same word, letters compared without regard to case.
constexpr bool SameWordAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithAnyCase(a, b);
}

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace skarrow {

// How a field writes its number: decimal digits read up to the first other
// character (0 when there are none), after what the field lets go before them.
struct NumberForm {
  enum class Lead : uint8_t {
    Nothing,        // the digits (or the sign) come first
    BlanksAndTabs,  // spaces and tabs are passed over
    WhiteSpace,     // spaces, tabs, line ends, vertical tabs and form feeds are passed over
  };
  Lead lead = Lead::Nothing;
  bool sign = true;                                // an optional '-' or '+' before the digits
  std::size_t maxDigits = std::string_view::npos;  // digits read at most
};

// The forms of the program's fields.
// Drop-file lines, and the values and options of the command line.
inline constexpr NumberForm kDropFileNumber{NumberForm::Lead::WhiteSpace};
// Map options.
inline constexpr NumberForm kMapNumber{NumberForm::Lead::Nothing};
// Score lines.
inline constexpr NumberForm kScoreNumber{NumberForm::Lead::BlanksAndTabs};
// The column of a map location (MSGLOC=): one or two digits, no sign.
inline constexpr NumberForm kLocationColumn{NumberForm::Lead::Nothing, false, 2};

// The number at the start of `text` in `form`, as a field of type T stores
// it: the low bits of the value, so any length of digits wraps and never
// overflows, an 8-bit field keeps the low 8 bits and "-1" in a 16-bit unsigned
// field is 65535. Ranges a field allows beyond that are its own rule, applied
// after. `length`, when given, receives the number of characters read (what
// was passed over, the sign and the digits).
template <typename T>
constexpr T ReadNumber(std::string_view text, NumberForm form, std::size_t* length = nullptr) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(uint32_t));
  auto passed = [&form](char c) {
    switch (form.lead) {
      case NumberForm::Lead::Nothing: return false;
      case NumberForm::Lead::BlanksAndTabs: return c == ' ' || c == '\t';
      case NumberForm::Lead::WhiteSpace: return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return false;
  };
  std::size_t i = 0;
  while (i < text.size() && passed(text[i])) ++i;
  bool negative = false;
  if (form.sign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic modulo 2^32 holds the low bits of every narrower field.
  uint32_t value = 0;
  for (std::size_t digits = 0; i < text.size() && digits < form.maxDigits && text[i] >= '0' && text[i] <= '9';
       ++i, ++digits) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (length != nullptr) *length = i;
  return static_cast<T>(negative ? 0u - value : value);
}

}  // namespace skarrow

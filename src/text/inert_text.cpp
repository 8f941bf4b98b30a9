#include "text/inert_text.h"

#include <cstdint>

#include "text/key_codes.h"

namespace skarrow {

std::string InertText(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<uint8_t>(out[i]);
    const bool control = byte < ' ' || byte == kDelete;
    // A 0xC2 at the end pairs with whatever is shown next: a map's message
    // may go on right after @N with a CP437 byte from 128-159.
    const bool utf8C1 = byte == 0xC2 && (i + 1 == out.size() || (static_cast<uint8_t>(out[i + 1]) >= 0x80 &&
                                                                   static_cast<uint8_t>(out[i + 1]) <= 0x9F));
    if (control || utf8C1) out[i] = ' ';
  }
  return out;
}

}  // namespace skarrow

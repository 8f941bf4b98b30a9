/*
 * Formats into a stack buffer first and runs a second, exactly sized pass only when the text does
 * not fit.
 */
#include "text/format.h"

#include <cstdarg>
#include <cstdio>

namespace skarrow {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_list again;
  va_copy(again, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string result;
  if (length < 0) {
    va_end(again);
    return result;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    result.assign(small, static_cast<std::size_t>(length));
  } else {
    // One extra byte holds the terminating NUL, so 255 characters fit the small buffer but 256
    // come here.
    result.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(result.data(), result.size(), format, again);
    result.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return result;
}

}  // namespace skarrow

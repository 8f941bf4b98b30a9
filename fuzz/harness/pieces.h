#pragma once

#include <cstddef>
#include <string_view>

namespace skarrow::fuzz {

// Hands `bytes` to `take` as a socket may deliver them: in pieces of 1, 2, 3,
// 5, 8, 13 ... bytes, starting again at 1 after one of more than `largest`.
// `take` returns false to stop.
template <typename Take>
void InPieces(std::string_view bytes, std::size_t largest, Take take) {
  std::size_t piece = 1;
  std::size_t before = 1;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view part = bytes.substr(at, piece);
    at += part.size();
    if (!take(part)) return;
    const std::size_t next = piece + before;
    before = piece;
    piece = next > largest ? 1 : next;
  }
}

}  // namespace skarrow::fuzz

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/planes.h"

namespace skarrow {

// Room for the bytes of any redraw: in each of the 24 rows every cell once and
// before each run a cursor move of at most 8 bytes (79 columns hold at most 40
// runs), and the two video switches of the status row.
inline constexpr std::size_t kRedrawBytesMax = 24 * (79 + 8 * 40) + 2 * 4;

// Where RedrawBytes puts its bytes; a redraw never allocates.
struct RedrawBuffer {
  std::array<char, kRedrawBytesMax> bytes;
  std::size_t size = 0;
  uint32_t rowsSent = 0;  // bit n: row n had cells to send
};

// The differential redraw as a function of the planes alone: the bytes that
// turn a terminal showing the Shadow into one showing the Display, for rows
// 0-23, columns 0-78 (row 24 and column 79 are never sent). A row without a
// difference sends nothing. In a row, each run of differing cells is sent
// after a cursor move ("\x1b[row;columnf", 1-based), or, when at most six
// unchanged cells lie between it and the run before, after those cells sent
// again. With inverseTopRow, row 0 is sent in reverse video: "\x1b[7m" before
// its first run, and "\x1b[0m" after the cursor move of the first later run
// (or at the very end). The bytes stand in `buffer`; the planes are unchanged.
std::string_view RedrawBytes(const Planes& planes, RedrawBuffer& buffer);
// Shadow := Display in columns 0-78 of the rows that `buffer` holds bytes
// for: what the terminal shows once those bytes have reached it.
void MarkRedrawn(Planes& planes, const RedrawBuffer& buffer);

}  // namespace skarrow

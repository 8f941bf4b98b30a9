#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/planes.h"

namespace skarrow {

// Room for the bytes of any redraw: in each row every cell once and, before
// each run of changed cells, a cursor move ("\x1b[24;79f" at most); a row
// holds at most every other cell's run. Then the status row's two switches of
// video ("\x1b[7m", "\x1b[0m").
inline constexpr std::size_t kCursorMoveMax = 8;
inline constexpr std::size_t kRedrawBytesMax =
    kVisibleRows * (kVisibleColumns + kCursorMoveMax * ((kVisibleColumns + 1) / 2)) + 2 * 4;

// Where RedrawBytes puts its bytes; a redraw never allocates.
struct RedrawBuffer {
  std::array<char, kRedrawBytesMax> bytes;
  std::size_t size = 0;
  uint32_t rowsSent = 0;  // bit n: row n had cells to send
};
static_assert(kVisibleRows <= 32, "one bit of rowsSent per row");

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

#include "terminal/screen.h"

#include <cstring>

#include "core/door.h"
#include "terminal/link.h"
#include "terminal/output.h"

namespace skarrow {

namespace {

constexpr int kSentColumns = 79;  // column 79 is never sent
constexpr int kSentRows = 24;     // row 24 is never sent
constexpr int kMaxGap = 6;        // unchanged cells re-sent instead of moving the cursor

// "\x1b[%d;%df" without going through printf: the redraw runs every tick.
std::string_view CursorTo(char (&buffer)[16], int row, int column) {
  std::size_t n = 0;
  buffer[n++] = '\x1b';
  buffer[n++] = '[';
  for (int value : {row, column}) {
    if (value >= 10) buffer[n++] = static_cast<char>('0' + value / 10);
    buffer[n++] = static_cast<char>('0' + value % 10);
    buffer[n++] = ';';
  }
  buffer[n - 1] = 'f';
  return std::string_view(buffer, n);
}

}  // namespace

void ClearScreen(Door& door) {
  SendBoth(door, "\x1b[2J");
  door.planes.display.fill(' ');
  door.planes.shadow.fill(' ');
}

void Redraw(Door& door) {
  link_drain(door);
  Planes& p = door.planes;
  bool reverse = false;
  char run[kSentColumns];
  char gap[kMaxGap];
  for (int row = 0; row < kSentRows; ++row) {
    const int base = row * kColumns;
    if (std::memcmp(&p.display[base], &p.shadow[base], kSentColumns) == 0) continue;
    int lastEnd = -80;
    int column = 0;
    while (column < kSentColumns) {
      if (p.display[base + column] == p.shadow[base + column]) {
        ++column;
        continue;
      }
      const int start = column;
      int length = 0;
      while (column < kSentColumns && p.display[base + column] != p.shadow[base + column]) {
        run[length++] = static_cast<char>(p.display[base + column]);
        p.shadow[base + column] = p.display[base + column];
        ++column;
      }
      if (start - lastEnd <= kMaxGap + 1) {
        int gapLength = 0;
        for (int c = lastEnd + 1; c < start; ++c) gap[gapLength++] = static_cast<char>(p.display[base + c]);
        SendBoth(door, std::string_view(gap, static_cast<std::size_t>(gapLength)));
      } else {
        char cursor[16];
        SendBoth(door, CursorTo(cursor, row + 1, start + 1));
      }
      if (row == 0 && p.inverseTopRow && !reverse) {
        SendBoth(door, "\x1b[7m");
        reverse = true;
      } else if (row > 0 && reverse) {
        SendBoth(door, "\x1b[0m");
        reverse = false;
      }
      SendBoth(door, std::string_view(run, static_cast<std::size_t>(length)));
      lastEnd = start + length - 1;
    }
  }
  // A redraw that ended in the reverse status row leaves the terminal in
  // normal video again, so later text is not drawn inverted.
  if (reverse) SendBoth(door, "\x1b[0m");
}

void RepaintScreen(Door& door) {
  SendBoth(door, "\x1b[2J");
  door.planes.shadow.fill(' ');
  Redraw(door);
}

}  // namespace skarrow

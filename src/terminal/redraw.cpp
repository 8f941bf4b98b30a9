#include "terminal/redraw.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace skarrow {

namespace {

constexpr int kMaxGap = 6;  // unchanged cells re-sent instead of moving the cursor
constexpr int kWordCells = static_cast<int>(sizeof(uint64_t));

class Bytes {
 public:
  explicit Bytes(RedrawBuffer& buffer) : buffer_(buffer) {
    buffer_.size = 0;
    buffer_.rowsSent = 0;
  }
  void RowSent(int row) { buffer_.rowsSent |= uint32_t{1} << row; }
  void Append(const void* bytes, std::size_t n) {
    std::memcpy(buffer_.bytes.data() + buffer_.size, bytes, n);
    buffer_.size += n;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  // "\x1b[%d;%df" without going through printf: the redraw runs every tick.
  void CursorTo(int row, int column) {
    char move[kCursorMoveMax];
    std::size_t n = 0;
    move[n++] = '\x1b';
    move[n++] = '[';
    for (int value : {row, column}) {
      if (value >= 10) move[n++] = static_cast<char>('0' + value / 10);
      move[n++] = static_cast<char>('0' + value % 10);
      move[n++] = ';';
    }
    move[n - 1] = 'f';
    Append(move, n);
  }
  std::string_view View() const { return std::string_view(buffer_.bytes.data(), buffer_.size); }

 private:
  RedrawBuffer& buffer_;
};

// Eight cells of each plane are compared as one word x = display ^ shadow: a
// byte of x is 0 where the two cells are equal. (x - kLowBits) & ~x & kHighBits
// flags the zero bytes; its lowest flag is always exact, as the borrows run
// upwards only. On a little-endian machine the lowest byte is the first cell.
constexpr uint64_t kLowBits = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

uint64_t Load(const uint8_t* cells) {
  uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// The first column from `column` on (below kVisibleColumns) whose two cells
// differ (`differing`) or are equal (not `differing`), or kVisibleColumns. A
// tick changes a few cells, a repaint whole rows, so both kinds of stretch are
// passed over eight cells at a time.
int NextColumn(const uint8_t* display, const uint8_t* shadow, int column, bool differing) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; column + kWordCells <= kVisibleColumns; column += kWordCells) {
      const uint64_t x = Load(display + column) ^ Load(shadow + column);
      const uint64_t found = differing ? x : (x - kLowBits) & ~x & kHighBits;
      if (found != 0) return column + std::countr_zero(found) / 8;  // 8 bits a cell
    }
  }
  while (column < kVisibleColumns && (display[column] != shadow[column]) != differing) ++column;
  return column;
}

}  // namespace

std::string_view RedrawBytes(const Planes& p, RedrawBuffer& buffer) {
  Bytes out(buffer);
  bool reverse = false;
  for (int row = 0; row < kVisibleRows; ++row) {
    const int base = row * kColumns;
    if (std::memcmp(&p.display[base], &p.shadow[base], kVisibleColumns) == 0) continue;
    out.RowSent(row);
    const uint8_t* display = &p.display[base];
    const uint8_t* shadow = &p.shadow[base];
    int lastEnd = -80;
    for (int column = NextColumn(display, shadow, 0, true); column < kVisibleColumns;
         column = NextColumn(display, shadow, column, true)) {
      const int start = column;
      column = NextColumn(display, shadow, column, false);
      if (start - lastEnd <= kMaxGap + 1) {
        out.Append(display + lastEnd + 1, static_cast<std::size_t>(start - lastEnd - 1));
      } else {
        out.CursorTo(row + 1, start + 1);
      }
      if (row == 0 && p.inverseTopRow && !reverse) {
        out.Append("\x1b[7m");
        reverse = true;
      } else if (row > 0 && reverse) {
        out.Append("\x1b[0m");
        reverse = false;
      }
      out.Append(display + start, static_cast<std::size_t>(column - start));
      lastEnd = column - 1;
    }
  }
  // A redraw that ended in the reverse status row leaves the terminal in
  // normal video again, so later text is not drawn inverted.
  if (reverse) out.Append("\x1b[0m");
  return out.View();
}

void MarkRedrawn(Planes& p, const RedrawBuffer& buffer) {
  for (int row = 0; row < kVisibleRows; ++row) {
    if ((buffer.rowsSent & (uint32_t{1} << row)) == 0) continue;
    const int base = row * kColumns;
    std::memcpy(&p.shadow[base], &p.display[base], kVisibleColumns);
  }
}

}  // namespace skarrow

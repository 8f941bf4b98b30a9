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

// The first column from `column` on (below kRedrawColumns) where the row's
// cells differ, or kRedrawColumns. A tick changes a few cells in a row, so the
// unchanged stretches are passed over eight cells at a time.
int NextDifference(const uint8_t* display, const uint8_t* shadow, int column) {
  for (; column + kWordCells <= kRedrawColumns; column += kWordCells) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, display + column, sizeof a);
    std::memcpy(&b, shadow + column, sizeof b);
    if (a == b) continue;
    // The first differing cell is the lowest differing byte, 8 bits a cell.
    if constexpr (std::endian::native == std::endian::little) return column + std::countr_zero(a ^ b) / 8;
    break;
  }
  while (column < kRedrawColumns && display[column] == shadow[column]) ++column;
  return column;
}

}  // namespace

std::string_view RedrawBytes(const Planes& p, RedrawBuffer& buffer) {
  Bytes out(buffer);
  bool reverse = false;
  for (int row = 0; row < kRedrawRows; ++row) {
    const int base = row * kColumns;
    if (std::memcmp(&p.display[base], &p.shadow[base], kRedrawColumns) == 0) continue;
    out.RowSent(row);
    const uint8_t* display = &p.display[base];
    const uint8_t* shadow = &p.shadow[base];
    int lastEnd = -80;
    for (int column = NextDifference(display, shadow, 0); column < kRedrawColumns;
         column = NextDifference(display, shadow, column)) {
      const int start = column;
      while (column < kRedrawColumns && display[column] != shadow[column]) ++column;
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
  for (int row = 0; row < kRedrawRows; ++row) {
    if ((buffer.rowsSent & (uint32_t{1} << row)) == 0) continue;
    const int base = row * kColumns;
    std::memcpy(&p.shadow[base], &p.display[base], kRedrawColumns);
  }
}

}  // namespace skarrow

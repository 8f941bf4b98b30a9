#include "screen_painter.h"

#include <cstdio>

#include "text/local_text.h"

namespace skarrow {

namespace {

// About the bytes of a cursor move ("\x1b[12;40H").
constexpr int kShortGap = 7;

void AppendGlyph(std::string& out, char16_t glyph, bool utf8) {
  if (utf8) {
    AppendUtf8(out, glyph);
    return;
  }
  const int byte = Cp437Byte(glyph);
  if (byte < 0) {
    out += '?';
    return;
  }
  const char c = static_cast<char>(byte);
  // Bytes 128-159 are C1 controls to a terminal that is not UTF-8.
  LocalTextMode eightBit;
  eightBit.c1Controls = true;
  out += LocalText(std::string_view(&c, 1), eightBit);
}

// Whether a cell of `row` from `column` on, within `cells` cells, differs
// from what the terminal shows.
bool ChangeWithin(const ScreenModel& model, const std::array<ScreenCell, kRows * kColumns>& shown,
                  int row, int column, int cells) {
  for (int c = column; c < column + cells && c < kColumns; ++c) {
    if (!(model.Cell(row, c) == shown[row * kColumns + c])) return true;
  }
  return false;
}

}  // namespace

std::string ScreenPainter::Paint(const ScreenModel& model) {
  std::string out;
  if (!painted_) {
    out += "\x1b(B\x1b[0m\x1b[2J";
    shown_.fill(ScreenCell{});
    pen_ = ScreenPen{};
    penKnown_ = true;
    row_ = -1;
    column_ = -1;
    painted_ = true;
  }
  char move[32];
  const auto moveTo = [&](int row, int column) {
    if (row == row_ && column == column_) return;
    std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
    out += move;
    row_ = row;
    column_ = column;
  };
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const ScreenCell& cell = model.Cell(row, column);
      ScreenCell& shown = shown_[row * kColumns + column];
      if (cell == shown) {
        // An unchanged cell right at the cursor, in the pen in use, is
        // written again rather than jumped over when a change follows within
        // a move's length: fewer bytes, and a line of text reaches the
        // terminal whole, not as words between cursor moves.
        const bool atCursor = row == row_ && column == column_ && penKnown_ && cell.pen == pen_;
        if (!atCursor || !ChangeWithin(model, shown_, row, column + 1, kShortGap)) continue;
      }
      moveTo(row, column);
      if (!penKnown_ || !(cell.pen == pen_)) {
        AppendScreenPen(out, cell.pen);
        pen_ = cell.pen;
        penKnown_ = true;
      }
      AppendGlyph(out, cell.glyph, utf8_);
      shown = cell;
      // After the last column the terminal waits to wrap: the next glyph
      // goes nowhere without a move.
      column_ = column + 1 < kColumns ? column + 1 : -1;
    }
  }
  const int visible = model.CursorVisible() ? 1 : 0;
  if (visible != cursorVisible_) {
    out += visible == 1 ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
  moveTo(model.CursorRow(), model.CursorColumn());
  return out;
}

void ScreenPainter::Disturbed() {
  row_ = -1;
  column_ = -1;
  penKnown_ = false;
}

}  // namespace skarrow

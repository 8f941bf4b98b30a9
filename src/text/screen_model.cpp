#include "text/screen_model.h"

#include <algorithm>
#include <cstdio>

#include "text/local_text.h"

namespace skarrow {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr uint16_t kLargestParameter = 9999;

// The glyphs of bytes 0x60-0x7E in the line-drawing set (ESC ( 0).
constexpr char16_t kLineDrawing[] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};
static_assert(std::size(kLineDrawing) == 0x7F - 0x60);

// The characters a cell may hold: what the program's screens are made of.
// Anything else (a wide or combining character, say) would not take one
// cell on every terminal, so it is shown as U+FFFD.
bool ScreenGlyph(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return true;
  if (cp < 0xA0 || cp > 0xFFFF) return false;
  if (cp == kReplacement || Cp437Byte(cp) >= 0) return true;
  return std::find(std::begin(kLineDrawing), std::end(kLineDrawing), cp) != std::end(kLineDrawing);
}

// The colour of the 256 (the 6 x 6 x 6 cube and the 24 greys, as xterm has
// them) nearest to a 24-bit colour.
uint8_t Nearest256(int red, int green, int blue) {
  constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
  const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const auto square = [](int v) { return v * v; };
  const int r = level(red), g = level(green), b = level(blue);
  const int cube = square(kLevels[r] - red) + square(kLevels[g] - green) + square(kLevels[b] - blue);
  const int grey = std::clamp(((red + green + blue) / 3 - 8 + 5) / 10, 0, 23);
  const int greyValue = 8 + 10 * grey;
  const int greyDistance = square(greyValue - red) + square(greyValue - green) + square(greyValue - blue);
  if (greyDistance < cube) return static_cast<uint8_t>(232 + grey);
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

void AppendColour(std::string& out, bool own, uint8_t colour, int base) {
  if (!own) return;
  char text[16];
  if (colour < 8) {
    std::snprintf(text, sizeof text, ";%d", base + colour);
  } else if (colour < 16) {
    std::snprintf(text, sizeof text, ";%d", base + 60 + colour - 8);
  } else {
    std::snprintf(text, sizeof text, ";%d;5;%d", base + 8, colour);
  }
  out += text;
}

}  // namespace

void AppendScreenPen(std::string& out, const ScreenPen& pen) {
  out += "\x1b[0";
  const uint8_t a = pen.attributes;
  if ((a & ScreenPen::kBold) != 0) out += ";1";
  if ((a & ScreenPen::kItalic) != 0) out += ";3";
  constexpr const char* kUnderline[] = {"", ";4", ";21", ";4:3"};
  out += kUnderline[pen.Underline()];
  if ((a & ScreenPen::kBlink) != 0) out += ";5";
  if ((a & ScreenPen::kReverse) != 0) out += ";7";
  if ((a & ScreenPen::kConceal) != 0) out += ";8";
  if ((a & ScreenPen::kStrike) != 0) out += ";9";
  AppendColour(out, (pen.colours & ScreenPen::kOwnFg) != 0, pen.fg, 30);
  AppendColour(out, (pen.colours & ScreenPen::kOwnBg) != 0, pen.bg, 40);
  out += 'm';
}

namespace {

void AppendCursorMove(std::string& out, int row, int column) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  out += text;
}

void SetAttribute(ScreenPen& pen, uint8_t attribute, bool on) {
  pen.attributes = static_cast<uint8_t>(on ? pen.attributes | attribute : pen.attributes & ~attribute);
}

void SetUnderline(ScreenPen& pen, int kind) {
  pen.attributes = static_cast<uint8_t>((pen.attributes & 0x3F) | (kind << ScreenPen::kUnderlineShift));
}

void SetColour(ScreenPen& pen, bool background, bool own, uint8_t colour) {
  const uint8_t bit = background ? ScreenPen::kOwnBg : ScreenPen::kOwnFg;
  pen.colours = static_cast<uint8_t>(own ? pen.colours | bit : pen.colours & ~bit);
  (background ? pen.bg : pen.fg) = own ? colour : 0;
}

}  // namespace

ScreenModel::ScreenModel() { Reset(); }

void ScreenModel::Reset() {
  pen_ = ScreenPen{};
  cells_.fill(Blank());
  row_ = 0;
  column_ = 0;
  wrapPending_ = false;
  top_ = 0;
  bottom_ = kRows - 1;
  autowrap_ = true;
  cursorVisible_ = true;
  g0_ = 'B';
  g1_ = 'B';
  shifted_ = false;
  saved_ = Saved{};
}

void ScreenModel::Feed(std::string_view bytes) {
  for (const char c : bytes) Byte(static_cast<uint8_t>(c));
}

void ScreenModel::Byte(uint8_t b) {
  if (parse_ == Parse::kText) {
    if (utf8Left_ > 0) {
      if ((b & 0xC0) == 0x80) {
        TakeUtf8(b);
        return;
      }
      utf8Left_ = 0;
      // CAN and SUB take the broken character with them; anything else
      // follows it, shown as U+FFFD.
      if (b == 0x18 || b == 0x1A) return;
      Print(kReplacement);
    }
    if (b >= 0x80) {
      TakeUtf8(b);
    } else if (b < 0x20) {
      Control(b);
    } else if (b != 0x7F) {
      Print(b);
    }
    return;
  }
  // In a sequence: CAN and SUB cut it short, ESC begins another, the other C0
  // controls act as they come, DEL and bytes from 128 up are dropped.
  if (b == 0x18 || b == 0x1A) {
    parse_ = Parse::kText;
    return;
  }
  if (parse_ == Parse::kString) {
    if (b == 0x1B) parse_ = Parse::kStringEscape;
    if (b == 0x07 && osc_) parse_ = Parse::kText;
    return;
  }
  if (parse_ == Parse::kStringEscape) {
    // ST (ESC \) ends the string; ESC and anything else ends it too, as the
    // start of an escape.
    if (b == '\\') {
      parse_ = Parse::kText;
      return;
    }
    parse_ = Parse::kAfterEscape;
    intermediate_ = 0;
  }
  if (b < 0x20) {
    Control(b);
    return;
  }
  if (b >= 0x7F) return;
  switch (parse_) {
    case Parse::kAfterEscape:
      if (b < 0x30) {
        intermediate_ = (b == '(' || b == ')') ? static_cast<char>(b) : 0;
        parse_ = Parse::kEscapeIntermediate;
      } else {
        parse_ = Parse::kText;
        EscapeFinal(b);
      }
      return;
    case Parse::kEscapeIntermediate:
      if (b < 0x30) {
        intermediate_ = 0;  // two of them: no designation
        return;
      }
      parse_ = Parse::kText;
      // Designates G0 or G1; a set this screen does not know leaves it as it was.
      if (intermediate_ != 0 && (b == 'B' || b == '0' || b == 'A')) {
        (intermediate_ == '(' ? g0_ : g1_) = static_cast<char>(b);
      }
      return;
    case Parse::kCsi:
      CsiByte(b);
      return;
    default:
      return;
  }
}

void ScreenModel::TakeUtf8(uint8_t b) {
  if (utf8Left_ > 0) {
    utf8_ = (utf8_ << 6) | (b & 0x3F);
    if (--utf8Left_ > 0) return;
    if (utf8_ < utf8Least_ || (utf8_ >= 0xD800 && utf8_ <= 0xDFFF) || utf8_ > 0x10FFFF) {
      Print(kReplacement);
    } else if (utf8_ >= 0xA0) {
      Print(utf8_);
    }
    // U+0080-U+009F are C1 controls: they do nothing here.
    return;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_ = b & 0x1F;
    utf8Left_ = 1;
    utf8Least_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    utf8_ = b & 0x0F;
    utf8Left_ = 2;
    utf8Least_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    utf8_ = b & 0x07;
    utf8Left_ = 3;
    utf8Least_ = 0x10000;
  } else {
    Print(kReplacement);  // a continuation byte, or a byte no character begins with
  }
}

void ScreenModel::Control(uint8_t b) {
  switch (b) {
    case 0x08:
      if (column_ > 0) MoveTo(row_, column_ - 1);
      break;
    case 0x09: {
      const int next = std::min(kColumns - 1, (column_ / 8 + 1) * 8);
      if (next != column_) MoveTo(row_, next);
      break;
    }
    case 0x0A:
    case 0x0B:
    case 0x0C:
      LineFeed();
      break;
    case 0x0D:
      if (column_ != 0) MoveTo(row_, 0);
      break;
    case 0x0E:
      shifted_ = true;
      break;
    case 0x0F:
      shifted_ = false;
      break;
    case 0x1B:
      parse_ = Parse::kAfterEscape;
      intermediate_ = 0;
      break;
    default:
      break;
  }
}

void ScreenModel::EscapeFinal(uint8_t b) {
  switch (b) {
    case '[':
      parse_ = Parse::kCsi;
      private_ = 0;
      csiIgnored_ = false;
      parameterCount_ = 0;
      subParameters_ = 0;
      parameters_.fill(0);
      break;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      parse_ = Parse::kString;
      osc_ = b == ']';
      break;
    case '7':
      saved_ = Saved{row_, column_, wrapPending_, pen_};
      break;
    case '8':
      Restore();
      break;
    case 'c':
      Reset();
      break;
    case 'D':
      LineFeed();
      break;
    case 'E':
      if (column_ != 0) MoveTo(row_, 0);
      LineFeed();
      break;
    case 'M':
      ReverseIndex();
      break;
    default:
      break;
  }
}

void ScreenModel::CsiByte(uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= kMostParameters) {
      uint16_t& p = parameters_[parameterCount_ - 1];
      p = static_cast<uint16_t>(std::min<int>(kLargestParameter, p * 10 + (b - '0')));
    }
  } else if (b == ';' || b == ':') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    // Parameters past the sixteenth are counted no further and ignored.
    if (parameterCount_ <= kMostParameters) ++parameterCount_;
    if (b == ':' && parameterCount_ <= kMostParameters) subParameters_ |= static_cast<uint16_t>(1u << (parameterCount_ - 1));
  } else if (b >= 0x3C && b <= 0x3F) {
    if (parameterCount_ == 0 && private_ == 0) {
      private_ = static_cast<char>(b);
    } else {
      csiIgnored_ = true;
    }
  } else if (b < 0x30) {
    csiIgnored_ = true;  // an intermediate: no sequence this screen knows
  } else if (b >= 0x40) {
    parse_ = Parse::kText;
    if (!csiIgnored_) CsiFinal(b);
  }
}

int ScreenModel::Parameter(int index, int fallback) const {
  if (index >= std::min(parameterCount_, kMostParameters) || parameters_[index] == 0) return fallback;
  return parameters_[index];
}

void ScreenModel::CsiFinal(uint8_t b) {
  if (private_ == '?') {
    if (b == 'h' || b == 'l') Mode(b == 'h');
    return;
  }
  if (private_ != 0) return;
  const int n = Parameter(0, 1);
  switch (b) {
    case 'A': MoveTo(row_ - n, column_); break;
    case 'B':
    case 'e': MoveTo(row_ + n, column_); break;
    case 'C':
    case 'a': MoveTo(row_, column_ + n); break;
    case 'D': MoveTo(row_, column_ - n); break;
    case 'E': MoveTo(row_ + n, 0); break;
    case 'F': MoveTo(row_ - n, 0); break;
    case 'G':
    case '`': MoveTo(row_, n - 1); break;
    case 'd': MoveTo(n - 1, column_); break;
    case 'H':
    case 'f': MoveTo(Parameter(0, 1) - 1, Parameter(1, 1) - 1); break;
    case 'I': {
      int column = column_;
      for (int i = 0; i < n && column < kColumns - 1; ++i) column = std::min(kColumns - 1, (column / 8 + 1) * 8);
      MoveTo(row_, column);
      break;
    }
    case 'Z': {
      int column = column_;
      for (int i = 0; i < n && column > 0; ++i) column = (column - 1) / 8 * 8;
      MoveTo(row_, column);
      break;
    }
    case 'J': {
      const int mode = Parameter(0, 0);
      if (mode == 0) {
        Erase(row_, column_, kColumns);
        for (int row = row_ + 1; row < kRows; ++row) Erase(row, 0, kColumns);
      } else if (mode == 1) {
        for (int row = 0; row < row_; ++row) Erase(row, 0, kColumns);
        Erase(row_, 0, column_ + 1);
      } else if (mode == 2) {
        for (int row = 0; row < kRows; ++row) Erase(row, 0, kColumns);
      }
      break;
    }
    case 'K': {
      const int mode = Parameter(0, 0);
      if (mode == 0) Erase(row_, column_, kColumns);
      if (mode == 1) Erase(row_, 0, column_ + 1);
      if (mode == 2) Erase(row_, 0, kColumns);
      break;
    }
    case 'X': Erase(row_, column_, std::min(kColumns, column_ + n)); break;
    // ICH and DCH act in the scrolling region only, as in libvterm.
    case '@': {
      if (row_ < top_ || row_ > bottom_) break;
      const int count = std::min(n, kColumns - column_);
      for (int column = kColumns - 1; column >= column_ + count; --column) At(row_, column) = At(row_, column - count);
      Erase(row_, column_, column_ + count);
      break;
    }
    case 'P': {
      if (row_ < top_ || row_ > bottom_) break;
      const int count = std::min(n, kColumns - column_);
      for (int column = column_; column < kColumns - count; ++column) At(row_, column) = At(row_, column + count);
      Erase(row_, kColumns - count, kColumns);
      break;
    }
    case 'L':
      if (row_ >= top_ && row_ <= bottom_) ScrollDown(row_, bottom_, n);
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) ScrollUp(row_, bottom_, n);
      break;
    case 'S': ScrollUp(top_, bottom_, n); break;
    case 'T': ScrollDown(top_, bottom_, n); break;
    case 'm': Sgr(); break;
    case 'r': {
      const int top = std::clamp(Parameter(0, 1) - 1, 0, kRows - 1);
      const int bottom = std::clamp(Parameter(1, kRows) - 1, 0, kRows - 1);
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
        MoveTo(0, 0);
      }
      break;
    }
    // ANSI.SYS's save and restore, as ANSI screens use them (xterm has them
    // too; libvterm 0.1.4 does not).
    case 's': saved_ = Saved{row_, column_, wrapPending_, pen_}; break;
    case 'u': Restore(); break;
    default:
      // Queries (DSR, DA), REP and the rest: nothing on the screen changes.
      break;
  }
}

void ScreenModel::Mode(bool set) {
  for (int i = 0; i < std::min(parameterCount_, kMostParameters); ++i) {
    if (parameters_[i] == 25) cursorVisible_ = set;
    if (parameters_[i] == 7) autowrap_ = set;
  }
}

void ScreenModel::Sgr() {
  const int count = std::min(parameterCount_, kMostParameters);
  if (count == 0) pen_ = ScreenPen{};
  for (int i = 0; i < count; ++i) {
    const int v = parameters_[i];
    // The sub-parameters (after ':') that belong to this one.
    int subs = 0;
    while (i + 1 + subs < count && ((subParameters_ >> (i + 1 + subs)) & 1) != 0) ++subs;
    const auto at = [this](int index) { return static_cast<int>(parameters_[index]); };
    if (v == 0) {
      pen_ = ScreenPen{};
    } else if (v == 1 || v == 22) {
      SetAttribute(pen_, ScreenPen::kBold, v == 1);
    } else if (v == 3 || v == 23) {
      SetAttribute(pen_, ScreenPen::kItalic, v == 3);
    } else if (v == 4) {
      const int kind = subs > 0 ? at(i + 1) : 1;
      SetUnderline(pen_, kind > 3 ? 1 : kind);
    } else if (v == 21 || v == 24) {
      SetUnderline(pen_, v == 21 ? 2 : 0);
    } else if (v == 5 || v == 25) {
      SetAttribute(pen_, ScreenPen::kBlink, v == 5);
    } else if (v == 7 || v == 27) {
      SetAttribute(pen_, ScreenPen::kReverse, v == 7);
    } else if (v == 8 || v == 28) {
      SetAttribute(pen_, ScreenPen::kConceal, v == 8);
    } else if (v == 9 || v == 29) {
      SetAttribute(pen_, ScreenPen::kStrike, v == 9);
    } else if ((v >= 30 && v <= 37) || (v >= 40 && v <= 47)) {
      SetColour(pen_, v >= 40, true, static_cast<uint8_t>(v % 10));
    } else if ((v >= 90 && v <= 97) || (v >= 100 && v <= 107)) {
      SetColour(pen_, v >= 100, true, static_cast<uint8_t>(8 + v % 10));
    } else if (v == 39 || v == 49) {
      SetColour(pen_, v == 49, false, 0);
    } else if (v == 38 || v == 48) {
      // 38;5;n and 38;2;r;g;b, or the same with ':' (38:2:r:g:b, or with a
      // colour space before r: 38:2::r:g:b).
      const bool background = v == 48;
      if (subs > 0) {
        if (at(i + 1) == 5 && subs >= 2 && at(i + 2) < 256) {
          SetColour(pen_, background, true, static_cast<uint8_t>(at(i + 2)));
        } else if (at(i + 1) == 2 && subs >= 4) {
          const int last = i + subs;
          SetColour(pen_, background, true,
                    Nearest256(std::min(at(last - 2), 255), std::min(at(last - 1), 255), std::min(at(last), 255)));
        }
      } else if (i + 1 < count) {
        const int kind = at(i + 1);
        if (kind == 5 && i + 2 < count) {
          if (at(i + 2) < 256) SetColour(pen_, background, true, static_cast<uint8_t>(at(i + 2)));
          i += 2;
        } else if (kind == 2 && i + 4 < count) {
          SetColour(pen_, background, true,
                    Nearest256(std::min(at(i + 2), 255), std::min(at(i + 3), 255), std::min(at(i + 4), 255)));
          i += 4;
        } else {
          i += 1;
        }
      }
    }
    i += subs;
  }
}

void ScreenModel::Print(char32_t cp) {
  char32_t glyph = cp;
  const char set = shifted_ ? g1_ : g0_;
  if (cp < 0x80) {
    if (set == '0' && cp >= 0x60) glyph = kLineDrawing[cp - 0x60];
    if (set == 'A' && cp == '#') glyph = 0xA3;
  } else if (!ScreenGlyph(cp)) {
    glyph = kReplacement;
  }
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  At(row_, column_) = ScreenCell{static_cast<char16_t>(glyph), pen_};
  if (column_ == kColumns - 1) {
    wrapPending_ = autowrap_;
  } else {
    ++column_;
  }
}

void ScreenModel::LineFeed() {
  if (row_ == bottom_) {
    ScrollUp(top_, bottom_, 1);
  } else if (row_ < kRows - 1) {
    MoveTo(row_ + 1, column_);
  }
}

void ScreenModel::ReverseIndex() {
  if (row_ == top_) {
    ScrollDown(top_, bottom_, 1);
  } else if (row_ > 0) {
    MoveTo(row_ - 1, column_);
  }
}

void ScreenModel::ScrollUp(int top, int bottom, int count) {
  count = std::min(count, bottom - top + 1);
  for (int row = top; row <= bottom - count; ++row) {
    std::copy_n(&At(row + count, 0), kColumns, &At(row, 0));
  }
  for (int row = bottom - count + 1; row <= bottom; ++row) Erase(row, 0, kColumns);
}

void ScreenModel::ScrollDown(int top, int bottom, int count) {
  count = std::min(count, bottom - top + 1);
  for (int row = bottom; row >= top + count; --row) {
    std::copy_n(&At(row - count, 0), kColumns, &At(row, 0));
  }
  for (int row = top; row < top + count; ++row) Erase(row, 0, kColumns);
}

void ScreenModel::Erase(int row, int from, int to) {
  // An erased cell takes the whole pen, as libvterm and the Linux console
  // have it (xterm keeps the colours alone).
  std::fill(&At(row, 0) + from, &At(row, 0) + to, Blank());
}

void ScreenModel::Restore() {
  row_ = saved_.row;
  column_ = saved_.column;
  wrapPending_ = saved_.wrapPending;
  pen_ = saved_.pen;
}

void ScreenModel::MoveTo(int row, int column) {
  row_ = std::clamp(row, 0, kRows - 1);
  column_ = std::clamp(column, 0, kColumns - 1);
  wrapPending_ = false;
}

std::string ScreenModel::Repaint() const {
  // CAN ends any sequence the model was in the middle of, ESC c resets it.
  std::string out = "\x18\x1b" "c";
  out.reserve(4096);
  ScreenPen current;
  if (saved_ == Saved{}) {
    // Saved as it is after the reset: libvterm 0.1.4 restores a pen of
    // black on black where nothing was saved.
    out += "\x1b" "7";
  } else {
    // A wrap waiting at the saved place (the last column) is made by writing
    // a blank there; the cells are all drawn after it.
    AppendCursorMove(out, saved_.row, saved_.column);
    if (saved_.wrapPending) out += ' ';
    AppendScreenPen(out, saved_.pen);
    out += "\x1b" "7";
    current = saved_.pen;
  }
  if (top_ != 0 || bottom_ != kRows - 1) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dr", top_ + 1, bottom_ + 1);
    out += text;
  }
  const ScreenCell plain;
  const auto draw = [&](const ScreenCell& cell) {
    if (!(cell.pen == current)) {
      AppendScreenPen(out, cell.pen);
      current = cell.pen;
    }
    AppendUtf8(out, cell.glyph);
  };
  for (int row = 0; row < kRows; ++row) {
    // The cursor's cell waiting for its wrap goes last, so that the wrap waits again.
    const int end = wrapPending_ && row == row_ ? kColumns - 1 : kColumns;
    int last = -1;  // the last cell that a reset does not leave as it is
    for (int column = 0; column < end; ++column) {
      if (!(Cell(row, column) == plain)) last = column;
    }
    if (last < 0) continue;
    AppendCursorMove(out, row, 0);
    for (int column = 0; column <= last; ++column) draw(Cell(row, column));
  }
  if (wrapPending_) {
    AppendCursorMove(out, row_, kColumns - 1);
    draw(Cell(row_, kColumns - 1));
  }
  if (g0_ != 'B') out += std::string("\x1b(") + g0_;
  if (g1_ != 'B') out += std::string("\x1b)") + g1_;
  if (shifted_) out += '\x0e';
  if (!wrapPending_) AppendCursorMove(out, row_, column_);
  AppendScreenPen(out, pen_);
  if (!autowrap_) out += "\x1b[?7l";
  if (!cursorVisible_) out += "\x1b[?25l";
  // Last, the start of what the model is in the middle of, so that the rest
  // of it acts the same after the repaint.
  switch (parse_) {
    case Parse::kText:
      if (utf8Left_ > 0) {
        const int length = utf8Least_ == 0x80 ? 2 : utf8Least_ == 0x800 ? 3 : 4;
        const int had = length - utf8Left_;  // bytes taken, the lead byte first
        constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int k = 0; k < had; ++k) {
          const auto bits = static_cast<uint8_t>(utf8_ >> (6 * (had - 1 - k)));
          out.push_back(static_cast<char>(k == 0 ? (kLead[length] | bits) : (0x80 | (bits & 0x3F))));
        }
      }
      break;
    case Parse::kAfterEscape: out += '\x1b'; break;
    case Parse::kEscapeIntermediate: out += intermediate_ != 0 ? std::string("\x1b") + intermediate_ : "\x1b#"; break;
    case Parse::kString: out += osc_ ? "\x1b]" : "\x1bP"; break;
    case Parse::kStringEscape: out += osc_ ? "\x1b]\x1b" : "\x1bP\x1b"; break;
    case Parse::kCsi: {
      out += "\x1b[";
      if (private_ != 0) out += private_;
      for (int i = 0; i < std::min(parameterCount_, kMostParameters); ++i) {
        if (i > 0) out += ((subParameters_ >> i) & 1) != 0 ? ':' : ';';
        out += std::to_string(parameters_[i]);  // a 0 too: a private marker after it does nothing
      }
      if (parameterCount_ > kMostParameters) out += ';';  // past the sixteenth: what follows is ignored
      if (csiIgnored_) out += ' ';
      break;
    }
  }
  return out;
}

}  // namespace skarrow

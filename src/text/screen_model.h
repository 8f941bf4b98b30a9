#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/screen_size.h"

namespace skarrow {

// The attributes and colours a cell is drawn with: four bytes.
struct ScreenPen {
  static constexpr uint8_t kBold = 0x01;
  static constexpr uint8_t kItalic = 0x02;
  static constexpr uint8_t kBlink = 0x04;
  static constexpr uint8_t kReverse = 0x08;
  static constexpr uint8_t kConceal = 0x10;
  static constexpr uint8_t kStrike = 0x20;
  // The underline takes the top two bits of `attributes`: 0 none, 1 single,
  // 2 double, 3 curly.
  static constexpr int kUnderlineShift = 6;
  // Bits of `colours`: fg (bg) is one of the 256 colours rather than the
  // terminal's own.
  static constexpr uint8_t kOwnFg = 0x01;
  static constexpr uint8_t kOwnBg = 0x02;

  uint8_t attributes = 0;
  uint8_t colours = 0;
  uint8_t fg = 0;
  uint8_t bg = 0;

  int Underline() const { return attributes >> kUnderlineShift; }
  bool operator==(const ScreenPen&) const = default;
};

// Appends "ESC [ 0 ... m": the whole pen from a reset on (16 and 256
// colours as 30-37, 90-97 and 38;5;n, the backgrounds alike).
void AppendScreenPen(std::string& out, const ScreenPen& pen);

// One cell: its glyph (a code point of the screen's own: printable ASCII, a
// CP437 glyph, one of the line-drawing set's, or U+FFFD for a character that
// is none of these) and its pen.
struct ScreenCell {
  char16_t glyph = u' ';
  ScreenPen pen;
  bool operator==(const ScreenCell&) const = default;
};

// The local screen as a terminal shows it: kColumns x kRows cells with their
// attributes and colours, the cursor and the state that decides what the
// next bytes do, kept by a small terminal of its own that is fed every byte
// the local console is sent, in the form a UTF-8 terminal gets them (CP437 as
// its glyphs, "\n" as CR LF). Being fed the stream itself, it holds whatever
// reached the screen: the game, boxes, text screens, the sysop's bar and the
// chat alike.
//
// It reads what the program writes (cursor positioning, clears, attributes,
// colours, backspace, CR, LF and the scrolling they cause, the glyphs) and
// the common sequences of an ANSI screen a sysop may draw in a map or a text
// screen, as a VT100-style terminal does: cursor moves (CUU, CUD, CUF, CUB,
// CNL, CPL, CHA, HPA, HPR, VPA, VPR, CUP, HVP, CHT, CBT, tabs every 8
// columns), ED, EL, ECH, ICH, DCH, IL, DL, SU, SD, the scrolling region
// (DECSTBM), index and reverse index, save and restore of the cursor (ESC 7,
// ESC 8, CSI s, CSI u), the reset ESC c, SGR (bold, italic, underline single,
// double and curly, blink, reverse, conceal, strike, 16 and 256 colours; a
// 24-bit colour becomes the nearest of the 256), the cursor's visibility and
// autowrap modes, and the character sets (ASCII, the line-drawing set and the
// UK set as G0 and G1, SO and SI). Everything else, such as answers to
// queries, titles, device control strings, the alternate screen or REP, does
// nothing: none of it ever changes a cell. Nothing here allocates; the model
// is a few kilobytes, whether anybody ever looks at it or not.
class ScreenModel {
 public:
  ScreenModel();

  // Takes bytes as the terminal would (UTF-8 text and escape sequences; a
  // character or a sequence may be split between two calls anywhere).
  void Feed(std::string_view bytes);
  // Bytes that make a model of this kind, whatever it held before and
  // whatever sequence it was in the middle of, hold this screen and this
  // state: every cell with its pen, the cursor (a wrap that the next glyph
  // makes included), the pen and the character sets that text written next
  // gets, the scrolling region, the saved cursor and the modes. A terminal
  // (xterm, libvterm) shows the same screen after them.
  std::string Repaint() const;

  const ScreenCell& Cell(int row, int column) const { return cells_[row * kColumns + column]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }

 private:
  enum class Parse : uint8_t { kText, kAfterEscape, kEscapeIntermediate, kCsi, kString, kStringEscape };
  static constexpr int kMostParameters = 16;

  // What ESC 7 and CSI s save: the cursor, a wrap waiting there, the pen.
  struct Saved {
    int row = 0;
    int column = 0;
    bool wrapPending = false;
    ScreenPen pen;
    bool operator==(const Saved&) const = default;
  };

  void Reset();
  void Byte(uint8_t b);
  void Control(uint8_t b);
  void EscapeFinal(uint8_t b);
  void CsiByte(uint8_t b);
  void CsiFinal(uint8_t b);
  void Sgr();
  void Mode(bool set);
  void Print(char32_t cp);
  void TakeUtf8(uint8_t b);
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom, int count);
  void ScrollDown(int top, int bottom, int count);
  void Erase(int row, int from, int to);  // columns from..to - 1 of the row
  void MoveTo(int row, int column);
  void Restore();
  int Parameter(int index, int fallback) const;
  ScreenCell Blank() const { return ScreenCell{u' ', pen_}; }
  ScreenCell& At(int row, int column) { return cells_[row * kColumns + column]; }

  std::array<ScreenCell, kRows * kColumns> cells_;
  int row_ = 0;
  int column_ = 0;
  // The cursor stands on the last column after a glyph was written there:
  // the next glyph goes to the start of the next line.
  bool wrapPending_ = false;
  ScreenPen pen_;
  int top_ = 0;  // the scrolling region, rows top_..bottom_
  int bottom_ = kRows - 1;
  bool autowrap_ = true;
  bool cursorVisible_ = true;
  // The character set G0 and G1 hold ('B' ASCII, '0' line drawing, 'A' UK),
  // and whether G1 is in use (after SO).
  char g0_ = 'B';
  char g1_ = 'B';
  bool shifted_ = false;
  Saved saved_;

  Parse parse_ = Parse::kText;
  bool osc_ = false;          // the string is an OSC, which BEL ends too
  char intermediate_ = 0;     // of an escape: '(' or ')'; 0 for any other
  char private_ = 0;          // a CSI's private marker ('?', '>', ...) or 0
  bool csiIgnored_ = false;   // a CSI with an intermediate or a misplaced byte does nothing
  int parameterCount_ = 0;    // parameters begun so far
  uint16_t subParameters_ = 0;  // bit i: parameter i follows a ':'
  std::array<uint16_t, kMostParameters> parameters_{};
  char32_t utf8_ = 0;     // the character being decoded
  int utf8Left_ = 0;      // its continuation bytes still to come
  char32_t utf8Least_ = 0;  // the smallest code point its length may hold
};

}  // namespace skarrow

#pragma once

#include <array>
#include <string>

#include "text/screen_model.h"
#include "text/screen_size.h"

namespace skarrow {

// What the sysop's terminal is sent to show a node's screen: drawn from the
// monitor's own model of that screen, never the node's bytes themselves. It
// holds nothing but cursor positioning (ESC [ row ; column H), one clear
// (ESC [ 2 J) and the plain character set (ESC ( B) at the first paint,
// attributes and colours (ESC [ ... m), the cursor's visibility
// (ESC [ ? 25 h or l) and the cells' glyphs: as UTF-8 on a UTF-8 terminal,
// otherwise as their CP437 bytes, with the letters 128-159 as the nearest
// ASCII letter and a glyph CP437 lacks as '?'. So whatever a node sends, the
// terminal is never made to answer, retitle, paste, switch screens or scroll.
class ScreenPainter {
 public:
  explicit ScreenPainter(bool utf8) : utf8_(utf8) {}

  // The bytes that bring the terminal from what the earlier calls painted to
  // `model` (the first call paints the whole screen), cursor included.
  std::string Paint(const ScreenModel& model);
  // Something else has written to the terminal (a line below the screen):
  // the next paint places the cursor and the pen afresh.
  void Disturbed();

 private:
  bool utf8_;
  bool painted_ = false;
  std::array<ScreenCell, kRows * kColumns> shown_{};
  // Where the terminal's cursor is, and its pen; -1: not known.
  int row_ = -1;
  int column_ = -1;
  ScreenPen pen_;
  bool penKnown_ = false;
  int cursorVisible_ = -1;
};

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console_font.h"
#include "text/screen_model.h"
#include "text/screen_size.h"

namespace skarrow {

// A picture of 8-bit red, green and blue samples, row after row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> samples;  // width * height * 3
};

// The 16 colours of the PC's text screen, in its own order (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their
// bright forms), as 0xRRGGBB.
inline constexpr uint32_t kTextScreenColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The foreground and background colour (0-15 of kTextScreenColours) the PC's
// text screen gives a cell of this pen: light grey on black unless the pen
// names colours (ANSI's, in the PC's order; one of the 256 as the nearest of
// the 16), bold as the bright form of the foreground, reverse video swapped,
// concealed text in the background's colour. Blinking text is shown lit.
void TextScreenColours(const ScreenPen& pen, int& foreground, int& background);

// The first `rows` rows of the screen as the PC's text screen shows them:
// kColumns cells of 8 x 16 pixels a row, each glyph from `font`.
RgbImage TextScreenImage(const ScreenModel& screen, const ConsoleFont& font, int rows);

// Writes the image as a PNG file (through libpng). False, with the reason,
// when the file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace skarrow

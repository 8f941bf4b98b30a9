#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skarrow {

// Where Debian keeps the PC's own 8 x 16 screen font, all 256 CP437 glyphs
// in their order, with its Unicode table (package console-data).
inline constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/default8x16.psf.gz";

// A Linux console font (PSF version 1 or 2, gzip-compressed or not) of 8
// columns by 16 rows: the glyph bitmaps and the table of the Unicode
// characters each shows.
class ConsoleFont {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;

  // False, with the reason in `error`, for a file that cannot be read, is no
  // PSF font or is not 8 x 16.
  bool Load(const std::string& path, std::string& error);
  // The 16 rows of the glyph for `cp` (bit 7 of a row is its left pixel): the
  // one the Unicode table names, in a font without a table the CP437 byte's,
  // else the font's U+FFFD or '?'.
  const uint8_t* Glyph(char32_t cp) const;

 private:
  std::vector<uint8_t> bitmaps_;   // kHeight bytes per glyph
  std::map<char32_t, std::size_t> unicode_;  // code point -> glyph
  std::size_t glyphs_ = 0;
  bool hasTable_ = false;
};

}  // namespace skarrow

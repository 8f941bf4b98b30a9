/*
 * Turns a PSF font file into bitmaps in memory and finds the bitmap for a character. Load reads
 * the file through zlib, tells version 1 from version 2 by the first bytes, copies the glyph rows
 * and fills the map from code point to glyph. Glyph then answers from that map, or by CP437 byte
 * order when the font has no table. Load must have succeeded before Glyph is called.
 */
#include "console_font.h"

#include <zlib.h>

#include "text/local_text.h"

namespace skarrow {

namespace {

// A font is a few kilobytes; anything past this is no console font.
constexpr std::size_t kMostFontBytes = 1 << 20;

// The caller makes sure that four bytes exist from `at`; the lowest byte comes first, so 1, 2, 0,
// 0 gives 513.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// The code point of the UTF-8 sequence at `at` (advanced past it), or -1.
long NextUtf8(const std::vector<uint8_t>& b, std::size_t& at, std::size_t end) {
  const uint8_t lead = b[at++];
  int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return -1;
  // The lead byte keeps fewer bits the longer the sequence: E2 82 AC has two more bytes, so the
  // mask is 0x0F and the value grows 2, 130, 8364 (U+20AC).
  long cp = more == 0 ? lead : lead & (0x3F >> more);
  for (; more > 0; --more) {
    // The byte that breaks a sequence is not consumed, so the next call starts on it.
    if (at >= end || (b[at] & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (b[at++] & 0x3F);
  }
  return cp;
}

}  // namespace

bool ConsoleFont::Load(const std::string& path, std::string& error) {
  gzFile in = gzopen(path.c_str(), "rb");  // reads a file that is not compressed as it is
  if (in == nullptr) {
    error = path + ": cannot be opened";
    return false;
  }
  // The size is tested after each chunk, which also bounds what a small compressed file can expand
  // to.
  std::vector<uint8_t> b;
  uint8_t chunk[4096];
  int n = 0;
  while ((n = gzread(in, chunk, sizeof chunk)) > 0 && b.size() <= kMostFontBytes) b.insert(b.end(), chunk, chunk + n);
  const bool failed = n < 0;
  gzclose(in);
  if (failed || b.size() > kMostFontBytes) {
    error = path + ": cannot be read as a console font";
    return false;
  }
  std::size_t tableAt = 0;
  std::size_t charSize = 0;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyphs_ = (b[2] & 0x01) != 0 ? 512 : 256;
    hasTable_ = (b[2] & 0x06) != 0;
    charSize = b[3];
    if (charSize != kHeight) {
      error = path + ": the font is not 8 x 16";
      return false;
    }
    tableAt = 4 + glyphs_ * charSize;
    if (b.size() < tableAt) {
      error = path + ": the font file is cut short";
      return false;
    }
    bitmaps_.assign(b.begin() + 4, b.begin() + static_cast<std::ptrdiff_t>(tableAt));
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864ab572u) {
    psf2 = true;
    const uint32_t header = Le32(b, 8);
    hasTable_ = (Le32(b, 12) & 1) != 0;
    glyphs_ = Le32(b, 16);
    charSize = Le32(b, 20);
    if (Le32(b, 24) != kHeight || Le32(b, 28) != kWidth || charSize != kHeight) {
      error = path + ": the font is not 8 x 16";
      return false;
    }
    // The header is compared first so the subtraction cannot wrap.
    if (glyphs_ > 65536 || header > b.size() || (b.size() - header) / charSize < glyphs_) {
      error = path + ": the font file is cut short";
      return false;
    }
    tableAt = header + glyphs_ * charSize;
    bitmaps_.assign(b.begin() + header, b.begin() + static_cast<std::ptrdiff_t>(tableAt));
  } else {
    error = path + ": not a PSF console font";
    return false;
  }
  // Only version 2 can get here with zero, as version 1 has 256 or 512 glyphs.
  if (glyphs_ == 0) {
    error = path + ": the font holds no glyph";
    return false;
  }
  if (!hasTable_) return true;
  // Each glyph's entry: its characters, then sequences that also show it
  // (after a start mark), then the end mark. Only single characters count.
  std::size_t at = tableAt;
  // A table that ends early is no error: the remaining glyphs just get no characters.
  for (std::size_t glyph = 0; glyph < glyphs_ && at < b.size(); ++glyph) {
    bool sequences = false;
    if (psf2) {
      while (at < b.size() && b[at] != 0xFF) {
        if (b[at] == 0xFE) {
          sequences = true;
          ++at;
          continue;
        }
        const long cp = NextUtf8(b, at, b.size());
        // When two glyphs claim a character, emplace keeps the first. Sequences are still decoded,
        // to move past them.
        if (cp >= 0 && !sequences) unicode_.emplace(static_cast<char32_t>(cp), glyph);
      }
      ++at;
    } else {
      while (at + 1 < b.size()) {
        const unsigned cp = b[at] | b[at + 1] << 8;
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          sequences = true;
        } else if (!sequences) {
          unicode_.emplace(static_cast<char32_t>(cp), glyph);
        }
      }
    }
  }
  return true;
}

const uint8_t* ConsoleFont::Glyph(char32_t cp) const {
  auto bitmap = [this](std::size_t glyph) { return bitmaps_.data() + glyph * kHeight; };
  if (hasTable_) {
    for (char32_t c : {cp, char32_t{0xFFFD}, char32_t{'?'}}) {
      if (auto found = unicode_.find(c); found != unicode_.end()) return bitmap(found->second);
    }
    return bitmap(0);
  }
  const int byte = Cp437Byte(cp);
  return bitmap(byte >= 0 && static_cast<std::size_t>(byte) < glyphs_ ? static_cast<std::size_t>(byte) : '?');
}

}  // namespace skarrow

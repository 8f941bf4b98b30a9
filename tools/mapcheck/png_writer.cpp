/*
 * Turns a modelled text screen into pixels and saves them as a PNG. Each cell's pen is first
 * reduced to two indexes into the 16-colour palette, then its glyph's bits choose between them
 * pixel by pixel. The resulting samples are packed without padding, and the PNG writer relies on
 * that layout.
 */
#include "png_writer.h"

#include <png.h>

#include <cstring>

namespace skarrow {

namespace {

// ANSI's colour numbers 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) in the PC's order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Holds for n of 16 and up: 16-231 are a 6 x 6 x 6 cube, 232-255 a grey ramp. For 208, k is 192,
// giving levels 5, 2 and 0, so 0xFF8700.
uint32_t XtermColour(int n) {
  if (n >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
  }
  const int k = n - 16;
  auto level = [](int c) { return static_cast<uint32_t>(c == 0 ? 0 : 55 + 40 * c); };
  return level(k / 36) << 16 | level(k / 6 % 6) << 8 | level(k % 6);
}

// One of the 256 colours as one of the PC's 16.
int PcColour(int n) {
  if (n < 8) return kAnsiToPc[n];
  if (n < 16) return kAnsiToPc[n - 8] + 8;
  const uint32_t rgb = XtermColour(n);
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>(rgb >> shift & 0xFF) - static_cast<long>(kTextScreenColours[i] >> shift & 0xFF);
      distance += d * d;
    }
    // The strict comparison gives a tie to the lower index: 208 (0xFF8700) lies 9725 from both
    // brown (6) and light red (12), and becomes 6.
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void TextScreenColours(const ScreenPen& pen, int& foreground, int& background) {
  foreground = (pen.colours & ScreenPen::kOwnFg) != 0 ? PcColour(pen.fg) : 7;
  background = (pen.colours & ScreenPen::kOwnBg) != 0 ? PcColour(pen.bg) : 0;
  // The order matters: bold brightens the pen's foreground before the swap, so bold reverse on
  // default colours gives 0 on 15. Conceal comes last to match the final background.
  if ((pen.attributes & ScreenPen::kBold) != 0 && foreground < 8) foreground += 8;
  if ((pen.attributes & ScreenPen::kReverse) != 0) std::swap(foreground, background);
  if ((pen.attributes & ScreenPen::kConceal) != 0) foreground = background;
}

RgbImage TextScreenImage(const ScreenModel& screen, const ConsoleFont& font, int rows) {
  constexpr int kW = ConsoleFont::kWidth;
  constexpr int kH = ConsoleFont::kHeight;
  RgbImage image;
  image.width = kColumns * kW;
  image.height = rows * kH;
  image.samples.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const ScreenCell& cell = screen.Cell(row, column);
      int fg = 7;
      int bg = 0;
      TextScreenColours(cell.pen, fg, bg);
      const uint8_t* glyph = font.Glyph(cell.glyph);
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          // The highest bit of a glyph row is its leftmost pixel.
          const uint32_t rgb = kTextScreenColours[(glyph[y] & (0x80 >> x)) != 0 ? fg : bg];
          const std::size_t at =
              (static_cast<std::size_t>(row * kH + y) * static_cast<std::size_t>(image.width) +
               static_cast<std::size_t>(column * kW + x)) * 3;
          image.samples[at] = static_cast<uint8_t>(rgb >> 16);
          image.samples[at + 1] = static_cast<uint8_t>(rgb >> 8);
          image.samples[at + 2] = static_cast<uint8_t>(rgb);
        }
      }
    }
  }
  return image;
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that rows are packed, width * 3 bytes each.
  if (png_image_write_to_file(&png, path.c_str(), 0, image.samples.data(), 0, nullptr) == 0) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace skarrow

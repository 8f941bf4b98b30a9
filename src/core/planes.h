#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "text/screen_size.h"

namespace skarrow {

struct Door;

inline constexpr int kPlaneSize = kColumns * kRows;

using Plane = std::array<uint8_t, kPlaneSize>;

// The three character planes, each the screen's size (text/screen_size.h),
// row-major: cell (x, y) at y * kColumns + x.
struct Planes {
  Plane display;  // what each cell should show; never holds 0
  Plane shadow;   // what the terminal shows as far as we know; 0 = unknown
  Plane map;      // the room's hidden tags
  bool inverseTopRow = false;  // Redraw shows row 0 in reverse video

  Planes() {
    display.fill(' ');
    shadow.fill(' ');
    map.fill(0);
  }
};

// MapPlane values with a meaning of their own.
inline constexpr uint8_t kVoid = 0;
inline constexpr uint8_t kFloor = ' ';
inline constexpr uint8_t kSolid = '#';
inline constexpr uint8_t kTrailMark = 6;

inline constexpr bool InPlane(int x, int y) {
  return x >= 0 && x < kColumns && y >= 0 && y < kRows;
}
inline constexpr int CellIndex(int x, int y) { return y * kColumns + x; }

// What the screens are ever sent of the planes: rows 0-23 and columns 0-78.
// Row 24 and column 79 are never shown (the redraw stops short of them, so no
// terminal scrolls), nor do the room's items reach them.
inline constexpr int kVisibleRows = kRows - 1;
inline constexpr int kVisibleColumns = kColumns - 1;

// The playfield: the visible columns of rows 1-23 (row 0 is the status line).
inline constexpr int kFieldLeft = 0;
inline constexpr int kFieldRight = kVisibleColumns - 1;
inline constexpr int kFieldTop = 1;
inline constexpr int kFieldBottom = kVisibleRows - 1;
inline constexpr bool InPlayfield(int x, int y) {
  return x >= kFieldLeft && x <= kFieldRight && y >= kFieldTop && y <= kFieldBottom;
}

// Cell readers: outside the plane the display reads as '#' (a wall, so
// nothing walks there) and the map as void.
uint8_t DisplayAt(const Door& door, int x, int y);
uint8_t MapAt(const Door& door, int x, int y);

// DisplayPlane cell := character. Ignored when x <= 0 and y <= 0 both hold
// ((0, 0) stands for no position) and outside the plane. A 0 is never stored.
void PutDisplay(Door& door, uint8_t character, int x, int y);
// The same for the MapPlane.
void PutMap(Door& door, uint8_t character, int x, int y);
// Copies the text into consecutive DisplayPlane cells from (x, y) on, running
// on into the next row past column 79; whatever would pass the end of the
// plane is dropped.
void PutText(Door& door, std::string_view text, int x, int y);
// Shadow cells of the rectangle (both bounds inclusive, clipped to the plane)
// := 0, so the next Redraw sends them.
void Invalidate(Door& door, int x0, int y0, int x1, int y1);

}  // namespace skarrow

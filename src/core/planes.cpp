#include "core/planes.h"

#include "core/door.h"
#include "core/rules.h"

namespace skarrow {

namespace {

// (0, 0) and every position whose column and row are both 0 or less stand
// for no position at all.
bool NoPosition(int x, int y) { return x <= 0 && y <= 0; }

}  // namespace

uint8_t DisplayAt(const Door& door, int x, int y) {
  return InPlane(x, y) ? door.planes.display[CellIndex(x, y)] : kWallChar;
}

uint8_t MapAt(const Door& door, int x, int y) {
  return InPlane(x, y) ? door.planes.map[CellIndex(x, y)] : kVoid;
}

void PutDisplay(Door& door, uint8_t character, int x, int y) {
  if (NoPosition(x, y) || !InPlane(x, y)) return;
  door.planes.display[CellIndex(x, y)] = character == 0 ? uint8_t{' '} : character;
}

void PutMap(Door& door, uint8_t character, int x, int y) {
  if (NoPosition(x, y) || !InPlane(x, y)) return;
  door.planes.map[CellIndex(x, y)] = character;
}

void PutText(Door& door, std::string_view text, int x, int y) {
  // Past column 79 a text runs on into the next row; past the end of the
  // plane (or before its start) it is dropped.
  long index = static_cast<long>(y) * kColumns + x;
  for (char c : text) {
    if (index >= 0 && index < kPlaneSize) {
      door.planes.display[static_cast<std::size_t>(index)] = c == 0 ? uint8_t{' '} : static_cast<uint8_t>(c);
    }
    ++index;
  }
}

void Invalidate(Door& door, int x0, int y0, int x1, int y1) {
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > kColumns - 1) x1 = kColumns - 1;
  if (y1 > kRows - 1) y1 = kRows - 1;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) door.planes.shadow[CellIndex(x, y)] = 0;
  }
}

}  // namespace skarrow

// Placeholder until this part is written.
#include "world/planes.h"
#include "control/door.h"
namespace skarrow {
// Reading off the plane gives 35 here and 0 in MapAt, so neither indexes outside its array.
uint8_t DisplayAt(const Door& d, int x, int y) { return InPlane(x, y) ? d.planes.display[CellIndex(x, y)] : uint8_t{35}; }
uint8_t MapAt(const Door& d, int x, int y) { return InPlane(x, y) ? d.planes.map[CellIndex(x, y)] : uint8_t{0}; }
// Refuses (0, 0) but accepts (0, 5), as both coordinates must be zero or less; a 0 character
// leaves the cell unchanged.
void PutDisplay(Door& d, uint8_t c, int x, int y) { if ((x <= 0 && y <= 0) || !InPlane(x, y) || c == 0) return; d.planes.display[CellIndex(x, y)] = c; }
// Unlike PutDisplay, this stores 0 too.
void PutMap(Door& d, uint8_t c, int x, int y) { if ((x <= 0 && y <= 0) || !InPlane(x, y)) return; d.planes.map[CellIndex(x, y)] = c; }
void PutText(Door&, std::string_view, int, int) {}
void ClearScreen(Door&) {}
void Invalidate(Door&, int, int, int, int) {}
void Redraw(Door&) {}
void RepaintScreen(Door&) {}
}  // namespace skarrow

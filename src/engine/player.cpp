#include "engine/player.h"

#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/status_line.h"

namespace skarrow {

void GrowPlayerPede(Door& door, int n) {
  PlayerPede& p = door.player;
  if (n <= 0) return;
  // The tail never goes below 1: entry tail - 1 is the scratch cell that the
  // next shift writes. Growing past length 50 keeps the 'pede at 50.
  const int from = p.tail - n;
  for (int i = from < 0 ? 0 : from; i < p.tail; ++i) p.segments[i] = CellPos{};
  p.tail = static_cast<int16_t>(from < 1 ? 1 : from);
}

RoomEnd CutPlayerPede(Door& door, int x, int y) {
  PlayerPede& p = door.player;
  int last = -1;
  for (int i = p.tail; i <= kPlayerHead; ++i) {
    const CellPos cell = p.segments[i];
    PutDisplay(door, ' ', cell.x, cell.y);
    last = i;
    if (cell.x == x && cell.y == y) break;
  }
  // A 'pede that has nothing left (cut once already in this tick) stays as it is.
  if (last >= 0) p.tail = static_cast<int16_t>(last + 1);
  WriteStatusLine(door);
  return p.tail >= kPlayerNeck ? RoomEnd::Eaten : RoomEnd::Playing;
}

void DrawPlayerHead(Door& door) {
  const PlayerPede& p = door.player;
  PutDisplay(door, kPlayerBodyChar, p.segments[kPlayerNeck].x, p.segments[kPlayerNeck].y);
  PutDisplay(door, kPlayerHeadChar, p.Head().x, p.Head().y);
}

}  // namespace skarrow

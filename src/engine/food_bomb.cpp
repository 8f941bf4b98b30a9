#include "engine/food_bomb.h"

#include <algorithm>

#include "core/door.h"
#include "core/planes.h"
#include "core/random.h"
#include "core/rules.h"
#include "engine/player.h"
#include "engine/status_line.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/format.h"

namespace skarrow {

namespace {

// Random cells tried for one food item. A room with no free floor in columns
// 1-78, rows 3-22 would make the search endless, so after this many misses no
// food is placed in this tick (the decision is made again next tick). Even a
// room with a single free cell finds it in about every second tick.
constexpr int kPlacingTries = 1000;

constexpr int kTrailEnd = kPlayerNeck - 1;  // the entry that was the neck: the blast's cell
constexpr int kFuseIdle = kPlayerNeck;      // the fuse burns while below this
// The blast's X's stand for one tick's wait at speed 1.
constexpr int kBlastWaitMs = kTickMs;

// What a blast clears: walls, the floor, the player's 'pede, and every cell
// a monster lies on (by its tag: a stone Q stays).
bool Blasted(uint8_t shown, uint8_t tag) {
  return IsWallChar(shown) || shown == ' ' || IsPlayerPedeChar(shown) || IsMonsterTag(tag);
}

// A void cell next to a blank cell that is not void: the edge of the opened floor.
bool BordersFloor(const Door& door, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      if (DisplayAt(door, x + dx, y + dy) == ' ' && MapAt(door, x + dx, y + dy) != kVoid) return true;
    }
  }
  return false;
}

void Blast(Door& door, int cx, int cy) {
  const int trail = door.foodBomb.trailLength;
  // A trail of fewer than 15 cells cannot come from a drop; a radius of 1
  // keeps such a state harmless.
  const int r = std::max(1, (trail - 20) / 5 + 1);
  const int left = std::max(cx - r, 1);
  const int right = std::min(cx + r, 77);
  const int top = std::max(cy - r / 3 - 1, 2);
  const int bottom = std::min(cy + r / 3 + 1, 22);
  // Only a trail end at the very edge of the planes (a map with a gap in its
  // outer wall) leaves no rectangle inside the clamps; nothing blows up then.
  if (left > right || top > bottom) return;

  for (int row = top; row <= bottom; ++row) {
    SendBoth(door, Format("\x1b[%d;%df", row + 1, left + 1));
    for (int column = left; column <= right; ++column) {
      const uint8_t shown = DisplayAt(door, column, row);
      const uint8_t tag = MapAt(door, column, row);
      if (!Blasted(shown, tag)) continue;
      PutDisplay(door, ' ', column, row);
      if (shown != ' ') PutMap(door, kFloor, column, row);
      SendCharBoth(door, kBlastChar);
    }
  }
  door.platform.SleepMs(kBlastWaitMs);
  Invalidate(door, left, top, right, bottom);

  // The rebuild changes only void cells, and a void cell never counts as
  // opened floor, so the order of the cells does not matter.
  for (int row = top - 1; row <= bottom + 1; ++row) {
    for (int column = left - 1; column <= right + 1; ++column) {
      if (MapAt(door, column, row) != kVoid || !BordersFloor(door, column, row)) continue;
      PutDisplay(door, kSolid, column, row);
      PutMap(door, kSolid, column, row);
    }
  }
  Redraw(door);
}

}  // namespace

void EmptyFoodAndTrail(Door& door) { door.foodBomb = FoodAndBomb{}; }

void AgeAndPlaceFood(Door& door) {
  auto& food = door.foodBomb.food;
  for (auto item = food.rbegin(); item != food.rend(); ++item) {
    if (item->ticksLeft <= 0) continue;
    if (--item->ticksLeft == 0) {
      PutDisplay(door, ' ', item->x, item->y);
      item->x = 0;
      item->y = 0;
    }
  }

  const FoodSettings& settings = door.items.food;
  const int decision = settings.frequency > 0 ? NextRandom(door) % settings.frequency : 0;
  if (decision != 1) return;

  auto slot = std::find_if(food.begin(), food.end(), [](const FoodItem& f) { return f.ticksLeft <= 0; });
  if (slot == food.end()) return;

  int x = 0;
  int y = 0;
  bool found = false;
  for (int tries = 0; tries < kPlacingTries && !found; ++tries) {
    x = NextRandom(door) % 78 + 1;
    y = NextRandom(door) % 20 + 3;
    found = DisplayAt(door, x, y) == ' ' && MapAt(door, x, y) == kFloor;
  }
  if (!found) return;

  int life = settings.minLife;
  if (settings.maxLife > settings.minLife) life += NextRandom(door) % (settings.maxLife - settings.minLife);

  slot->x = static_cast<int16_t>(x);
  slot->y = static_cast<int16_t>(y);
  slot->ticksLeft = static_cast<int16_t>(life);
  PutDisplay(door, kFoodChar, x, y);
}

std::optional<int16_t> TakeFoodAt(Door& door, int x, int y) {
  // Free slots hold (0, 0); that is no cell and never has food.
  if (x <= 0 && y <= 0) return std::nullopt;
  for (FoodItem& item : door.foodBomb.food) {
    if (item.x == x && item.y == y) {
      const int16_t left = item.ticksLeft;
      item = FoodItem{};
      return left;
    }
  }
  return std::nullopt;
}

void DropBomb(Door& door) {
  PlayerPede& p = door.player;
  // tail >= 1 always holds in play; the check keeps a damaged record from
  // reaching below the segment table.
  if (p.Length() < kBombLength || p.tail < 1) return;
  FoodAndBomb& fb = door.foodBomb;

  const CellPos leaving = p.segments[static_cast<std::size_t>(p.tail - 1)];
  PutDisplay(door, ' ', leaving.x, leaving.y);
  fb.fuse = static_cast<uint8_t>(p.tail);
  fb.trailLength = 0;
  for (int i = p.tail; i <= kTrailEnd; ++i) {
    CellPos& segment = p.segments[static_cast<std::size_t>(i)];
    TrailCell cell;
    // The trail keeps its cells in bytes; a position off the planes (which a
    // sound map never gives) is kept as no position rather than wrapped.
    if (InPlane(segment.x, segment.y)) {
      cell.x = static_cast<uint8_t>(segment.x);
      cell.y = static_cast<uint8_t>(segment.y);
      cell.savedMap = MapAt(door, segment.x, segment.y);
    }
    fb.trail[static_cast<std::size_t>(i)] = cell;
    PutDisplay(door, kTrailChar, cell.x, cell.y);
    segment = CellPos{};
    PutMap(door, kTrailMark, cell.x, cell.y);
    ++fb.trailLength;
  }
  p.tail = kPlayerNeck;
  WriteStatusLine(door);
  PutDisplay(door, kTrailEndChar, fb.trail[kTrailEnd].x, fb.trail[kTrailEnd].y);
  if (door.link.lockedBaud) {
    Redraw(door);
    door.platform.SleepMs(kPauseMs);
  }
}

void BurnFuse(Door& door) {
  FoodAndBomb& fb = door.foodBomb;
  if (fb.fuse >= kFuseIdle) return;
  TrailCell& cell = fb.trail[fb.fuse];
  PutDisplay(door, ' ', cell.x, cell.y);
  PutMap(door, cell.savedMap, cell.x, cell.y);
  const TrailCell& next = fb.trail[static_cast<std::size_t>(fb.fuse + 1)];
  PutDisplay(door, kFuseChar, next.x, next.y);
  // A trail whose end was still folded into the head (a drop right after
  // entering a room) has no cell to blow up: the fuse just burns out.
  if (fb.fuse == kTrailEnd && !(cell.x == 0 && cell.y == 0)) Blast(door, cell.x, cell.y);
  cell = TrailCell{};
  ++fb.fuse;
}

}  // namespace skarrow

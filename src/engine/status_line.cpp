#include "engine/status_line.h"

#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "core/rules.h"
#include "text/format.h"

namespace skarrow {

namespace {

constexpr int kAbilityColumn = 55;

}  // namespace

void WriteStatusLine(Door& door) {
  const GameState& g = door.game;
  const int length = door.player.Length();
  // The score is unsigned 16-bit; as an int it always prints as its unsigned value.
  PutText(door,
          Format("Score:%-5d  Length:%-3d  Room:%-3d  'pedes:%d", static_cast<int>(g.score), length,
                 static_cast<int>(g.room), static_cast<int>(g.sparePedes)),
          1, 0);
  std::string abilities;
  if (length >= kTeethLength) abilities += "TEETH ";
  if (length >= kBombLength) abilities += "BOMB ";
  PutText(door, abilities, kAbilityColumn, 0);
  for (int x = kAbilityColumn + static_cast<int>(abilities.size()); x < kColumns; ++x) {
    PutDisplay(door, ' ', x, 0);
  }
}

}  // namespace skarrow

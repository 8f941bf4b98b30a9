/*
 * Draws one number, scripted or generated.
 */
#include "core/random.h"

#include <optional>

#include "core/door.h"

namespace skarrow {

int NextRandom(Door& door) {
  // A scripted number returns unclamped, before door.random advances.
  if (const std::optional<int> scripted = door.platform.ScriptedRandom()) return *scripted;
  return door.random.Next();
}

}  // namespace skarrow

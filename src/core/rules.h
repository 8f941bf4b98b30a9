#pragma once

#include "platform/key_codes.h"

namespace skarrow {

// The game's rules and codes: every number that more than one part of the
// program must agree on is named here, once. The key and control codes come
// along from platform/key_codes.h, where the key decoder below us can reach
// them too.

}  // namespace skarrow

#pragma once

#include "platform/platform.h"

namespace skarrow {

// How the caller's line is driven: the options /B /F, /C, /L, /H and /T.
struct LinkSettings {
  bool useFossil = true;
  bool watchdog = false;
  bool lockedBaud = false;
  LineChoice line;  // options /H<fd> and /T<path>; standard input/output without them
};

}  // namespace skarrow

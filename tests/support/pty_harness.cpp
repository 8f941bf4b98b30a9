// Placeholder until the harness is written.
#include "support/pty_harness.h"

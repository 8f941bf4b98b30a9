// The STANDARD door mode's drop file as the BBS writes it, with the
// caller's data in it: through start-up, then the name everywhere it is shown.

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(dorinfo) { skarrow::fuzz::RunDropFile(data, size, "DORINFO1.DEF", {"STANDARD"}); }

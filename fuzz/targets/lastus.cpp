// The OPUS door mode's binary drop file as the BBS writes it, with the caller's
// data in it, read with the diagnostics on (which show what was read): through
// start-up, then the name everywhere it is shown.

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(lastus) { skarrow::fuzz::RunDropFile(data, size, "LASTUS01.DAT", {"OPUS", "/N1", "/D"}); }

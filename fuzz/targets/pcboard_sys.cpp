// The PCBOARD door mode's binary drop file as the BBS writes it, with the
// caller's data in it: through start-up, then the name everywhere it is shown.

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(pcboard_sys) { skarrow::fuzz::RunDropFile(data, size, "PCBOARD.SYS", {"PCBOARD"}); }

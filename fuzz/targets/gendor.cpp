// The GENERIC door mode's drop file as the BBS writes it (it holds no name: the
// caller types one): through start-up, then the name everywhere it is shown.

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(gendor) { skarrow::fuzz::RunDropFile(data, size, "GENDOR0.TXT", {"GENERIC"}); }

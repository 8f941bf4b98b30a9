// The DOORSYS door mode's drop file as the BBS writes it, with the
// caller's data in it: through start-up, then the name everywhere it is shown.

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(door_sys) { skarrow::fuzz::RunDropFile(data, size, "DOOR.SYS", {"DOORSYS"}); }

// A whole visit to the bundled catacombs: start-up, the title menu, the
// information screens, games, the score list. The first input byte is the
// length of the sysop's keyboard bytes (through the key decoder), the rest is
// the caller's line (through the telnet decoder); the caller types steadily,
// the sysop now and then. The run ends a while after the last key; its budget
// (300 waits, about a hundred keys) keeps a run near a millisecond.

#include <algorithm>
#include <string>

#include "control/startup.h"
#include "control/title_menu.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"

SKARROW_FUZZ_TARGET(session) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const Typed typed = TypedStreams(data, size);
  const std::string& keys = typed.keys;
  const std::string& caller = typed.caller;
  // About as long as the input asks for: a short input is a short visit.
  FuzzRun run(std::min<int>(300, 100 + 4 * static_cast<int>(keys.size() + caller.size())));
  run.fake.EndAfterInput(40);
  AddCatacombs(run.fake);
  Door& door = run.door;
  run.Run([&] {
    Startup(door, {"CMDLINE", "Fuzz Caller", "1", "2400", "30"});
    QueueKeys(run.fake, keys, 400);
    QueueCaller(run.fake, caller, 60);
    RunTitleMenu(door);
  });
  // In a chat the caller's bytes go back to the caller as typed.
  const bool chatted = run.fake.local.find("** Press ESCape to end Chat mode.") != std::string::npos;
  CheckScreens(run.fake.local, run.fake.remote, CatacombBytes() + TypedKeys(keys), chatted ? caller : "");
}

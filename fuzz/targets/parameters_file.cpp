// The parameters file as the sysop writes it: read at start-up, then used by
// every flag name of the bundled catacombs' first room.

#include <string>

#include "control/startup.h"
#include "control/title_menu.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "world/flags.h"

SKARROW_FUZZ_TARGET(parameters_file) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string parameters(reinterpret_cast<const char*>(data), size);
  FuzzRun run(300);
  AddCatacombs(run.fake);
  run.fake.AddFile("PEDEPARM.TXT", parameters);
  QueueCaller(run.fake, " Y", 300);
  run.Run([&] {
    Startup(run.door, {"CMDLINE", "Fuzz Caller", "1", "2400", "30"});
    const FlagNames& flags = run.door.flagNames;
    if (flags.count > kMaxFlagNames) FuzzFailure("more flag names than flags");
    for (std::size_t i = 0; i < flags.count; ++i) {
      if (flags.names[i].find_first_of(" \n") != std::string::npos) FuzzFailure("a flag name with a separator");
      if (!flags.names[i].empty() && FlagBit(run.door, flags.names[i]) <= 0) FuzzFailure("a defined flag not found");
    }
    RunTitleMenu(run.door);
  });
  CheckScreens(run.fake.local, run.fake.remote, parameters + CatacombBytes());
}

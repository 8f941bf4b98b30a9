// A text screen as the sysop writes it, shown by the title menu as the title
// and as the first information screen, paged by a caller who presses keys at
// the prompts and then quits. The
// screen's own bytes reach the screens as written; the caller's name (on the
// sysop's bar) must not.

#include <string>

#include "control/startup.h"
#include "control/title_menu.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"

SKARROW_FUZZ_TARGET(text_screen) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string screen(reinterpret_cast<const char*>(data), size);
  FuzzRun run(1500);
  run.fake.EndAfterInput(60);
  AddCatacombs(run.fake);
  run.fake.AddFile("PEDETITL.TXT", screen);
  run.fake.AddFile("GENINFO1.TXT", screen);
  run.fake.AddFile("GENINFO2.TXT", "");
  run.fake.AddFile("GENINFO3.TXT", "");
  QueueCaller(run.fake, "?xxxxxxQ", 400);
  run.Run([&] {
    Startup(run.door, {"CMDLINE", "Ann\x1b]0;owned\a", "1", "2400", "30"});
    RunTitleMenu(run.door);
  });
  CheckScreens(run.fake.local, run.fake.remote, screen + CatacombBytes());
}

// The sysop's chat with a caller, and the sysop's keys after it. The first
// input byte is the length of the sysop's keyboard bytes (through the key
// decoder, as a Linux terminal sends them); the rest is the caller's line
// (through the telnet decoder). The chat starts at once (F4); when it ends,
// the read-key routine takes what is left from both, so the sysop's function
// keys act too (the bar's pages, the caller's time, the message, the chat
// again, the forced exit). The caller's typed bytes go back to the caller's
// own screen as typed, and the sysop's keys are the sysop's own; nothing of
// the caller's may act on the sysop's screen.

#include <string>

#include "control/startup.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "sysop/function_keys.h"
#include "visit/exit.h"
#include "visit/input.h"

SKARROW_FUZZ_TARGET(chat) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const Typed typed = TypedStreams(data, size);
  const std::string& keys = typed.keys;
  const std::string& caller = typed.caller;
  FuzzRun run(400 + 20 * static_cast<int>(keys.size() + caller.size()));
  run.fake.EndAfterInput(200);
  run.fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  Door& door = run.door;
  run.Run([&] {
    Startup(door, {"CMDLINE", "Fuzz Caller", "1", "2400", "30"});
    QueueKeys(run.fake, keys, 170);
    QueueCaller(run.fake, caller, 100);
    HandleFunctionKey(door, 62);
    while (!run.fake.keys.empty() || !run.fake.remoteInput.empty()) ReadKey(door);
    ExitDoor(door);
  });
  CheckScreens(run.fake.local, run.fake.remote, TypedKeys(keys), caller);
}

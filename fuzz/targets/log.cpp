// The node's log, with hostile texts in the events that carry one. The input
// is a text, up to its first NUL byte, and then the sysop's keys (through the
// key decoder: F2-F6 and the message that F5 takes, typed). The text is
// logged raw as a name and as a message, then it is the caller's name and
// the device of the caller's line on the command line and an unknown item at
// the head of the first room, and a whole visit follows: the caller plays,
// answers Y to the map's question and steers, the sysop presses the keys.
// Every line must be whole fields of plain text (CheckLog), the visit's end
// the last.

#include <algorithm>
#include <string>
#include <string_view>

#include "control/startup.h"
#include "control/title_menu.h"
#include "core/event_log.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/log_check.h"
#include "harness/screen_check.h"

SKARROW_FUZZ_TARGET(log) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = std::min(input.find('\0'), input.size());
  const std::string text(input.substr(0, nul));
  const std::string keys = ThroughKeyDecoder(input.substr(std::min(nul + 1, input.size())));

  // The text as the log's formatting gets it, before anything has made it inert.
  {
    FuzzRun run(10);
    LogEvent(run.door, "name caller=" + LogText(text));
    LogError(run.door, "map", text, " file=" + LogText(text));
    CheckLog(run.fake.log);
  }

  FuzzRun run(std::min<int>(600, 200 + 8 * static_cast<int>(keys.size())));
  run.fake.EndAfterInput(80);
  AddCatacombs(run.fake);
  std::string room;
  for (const auto& [name, content] : Catacombs()) {
    if (name == "MAP1.TXT") room = "@" + text + "\r\n" + content;
  }
  run.fake.AddFile("MAP1.TXT", room);
  Door& door = run.door;
  run.Run([&] {
    Startup(door, {"CMDLINE", "/T" + text, text, "1", "2400", "30"});
    QueueKeys(run.fake, keys, 300);
    QueueCaller(run.fake, " Y8Y6Y2Y4 Y9Y1Y3Y7", 500);
    RunTitleMenu(door);
  });
  const std::vector<std::string>& log = run.fake.log;
  if (log.empty() || log.back().find(" end reason=") == std::string::npos) FuzzFailure("a visit whose end is not logged");
  CheckScreens(run.fake.local, run.fake.remote, CatacombBytes() + room + TypedKeys(keys));
}

// The caller's bytes as a telnet socket brings them, through the door's telnet
// decoder, into the ways the program takes keys: the read-key routine, the
// line entry, the yes/no question and a box that waits for a key. Each key
// the read-key routine returns must be the caller's byte as it came; the line
// entry keeps printable characters only; nothing typed reaches a screen as a
// control.

#include <string>

#include "control/startup.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "text/key_codes.h"
#include "visit/exit.h"
#include "visit/input.h"
#include "visit/popup.h"

SKARROW_FUZZ_TARGET(caller_line) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string bytes = ThroughTelnet(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzRun run(300 + 20 * static_cast<int>(bytes.size()));
  run.fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  Door& door = run.door;
  run.Run([&] {
    Startup(door, {"CMDLINE", "Fuzz Caller", "1", "2400", "30"});
    QueueCaller(run.fake, bytes, 100);
    for (int round = 0; !run.fake.remoteInput.empty(); ++round) {
      switch (round % 4) {
        case 0: {
          const std::string line = InputLine(door, 21, 44, 18);
          if (line.size() > 21) FuzzFailure("a line entry past its length");
          for (char c : line) {
            if (c < 32 || c > 126) FuzzFailure("a line entry that kept a byte that is not printable");
          }
          break;
        }
        case 1:
          AskYesNo(door);
          break;
        case 2: {
          // The caller's byte as it came, or 0 for a cursor key's sequence,
          // Backspace for DEL (as the console's keys), or a byte the key
          // decoder took before and still held, which takes nothing more from
          // the line.
          const uint8_t expected = run.fake.remoteInput.front().byte;
          const std::size_t before = run.fake.remoteInput.size();
          const uint8_t got = ReadKey(door);
          const bool held = run.fake.remoteInput.size() == before;
          const bool decoded = (expected == kEscape && got == kExtendedKey) || (expected == kDelete && got == kBackspace);
          if (got != expected && !held && !decoded) {
            FuzzFailure("the read-key routine changed the caller's byte");
          }
          break;
        }
        default:
          if (PopupBox(door, 10, 5, 0, "@N, press a key") == 0) FuzzFailure("a box closed by key 0");
          break;
      }
    }
    ExitDoor(door);
  });
  CheckScreens(run.fake.local, run.fake.remote);
}

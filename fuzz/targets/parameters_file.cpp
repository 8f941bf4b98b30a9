// The parameters file as the sysop writes it: read as start-up reads it, then
// used by a room whose items name every flag of the bundled catacombs and a
// few that no file defines.

#include <string>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace {

constexpr const char* kRoom =
    "@START DIR=E SETFLAGS1=LEVER|^TIDE|!WARDEN\n"
    "@DOOR CHAR=1 DEST=2 CHKFLAGS1=BONEKEY|!PLATE CHKFLAGS2=WELLSHUT|~DROPGATE\n"
    "@WALL CHAR=a CHKFLAGS1=EASTDOOR|lever CHKFLAGS2=!tide|nowhere\n"
    "@TRIG CHAR=k SETFLAGS1=^BONEKEY|~WARDEN|plate CHKFLAGS1=|||\n"
    "@MPEDE CHAR=u SETFLAGS1=GATE|^ CHKFLAGS1=!\n"
    "@EVENT SETFLAGS1=DROPGATE|!EASTDOOR|^WELLSHUT CHKFLAGS1=ANOTHERFLAGWITHAVERYLONGNAME\n"
    "##########\n#S  a k u1\n##########\n";

}  // namespace

SKARROW_FUZZ_TARGET(parameters_file) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string parameters(reinterpret_cast<const char*>(data), size);
  FuzzRun run(100);
  run.fake.AddFile("PEDEPARM.TXT", parameters);
  run.fake.AddFile("MAP1.TXT", kRoom);
  run.fake.ChooseLine(run.door.link.line);
  run.door.caller.comPort = 1;
  // Y when the room with its unknown flags asks whether to go on.
  QueueCaller(run.fake, "Y", 300);
  Door& door = run.door;
  run.Run([&] {
    if (!ReadParameters(door)) FuzzFailure("a parameters file that is there was not read");
    const FlagNames& flags = door.flagNames;
    if (flags.count > kMaxFlagNames) FuzzFailure("more flag names than flags");
    for (std::size_t i = 0; i < flags.count; ++i) {
      if (flags.names[i].find_first_of(" \n") != std::string::npos) FuzzFailure("a flag name with a separator");
      if (!flags.names[i].empty() && FlagBit(door, flags.names[i]) <= 0) FuzzFailure("a defined flag not found");
    }
    door.game.room = 1;
    LoadMap(door);
  });
  CheckScreens(run.fake.local, run.fake.remote, parameters + kRoom);
}

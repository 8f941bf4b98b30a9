// The command line as a BBS builds it from the sysop's door setup and the
// caller's data (CMDLINE takes the caller's name from it): the arguments are
// the input split at each NUL byte. Sound drop files for every mode are there;
// then start-up, and the name everywhere it is shown.

#include <string>
#include <vector>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(command_line) {
  using namespace skarrow::fuzz;
  std::vector<std::string> args;
  if (size > 0) args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  FuzzRun run(400);
  AddDropFiles(run.fake);
  RunStartup(run, args);
}

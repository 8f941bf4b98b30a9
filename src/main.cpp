/*
 * Runs one node of the door on the POSIX platform: sysop keys and monitors are attached before
 * start-up reads the arguments, and the title menu comes last.
 */
#include <string>
#include <vector>

#include "control/node_report.h"
#include "control/startup.h"
#include "control/title_menu.h"
#include "core/door.h"
#include "core/event_log.h"
#include "platform/posix/posix_platform.h"
#include "sysop/function_keys.h"

int main(int argc, char** argv) {
  skarrow::PosixPlatform platform;
  skarrow::Door door{platform};
  skarrow::AttachSysopKeys(door);
  door.log.unwatched =
      platform.ServeMonitors([&door] { return skarrow::DescribeNode(door); },
                             [&door](const skarrow::MonitorEvent& event) { skarrow::LogMonitorEvent(door, event); });
  // Leaves out argv[0], so with argc 3 args holds argv[1] and argv[2].
  std::vector<std::string> args(argv + 1, argv + argc);
  skarrow::Startup(door, args);
  skarrow::RunTitleMenu(door);
}

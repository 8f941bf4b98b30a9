#include <cstdio>
#include <string>

#include "map_check.h"

// skarrow-mapcheck [DIR]: checks the rooms of a game folder (the current
// folder without an argument). Exit status 0 when no error was found, 1 with
// errors (warnings alone do not fail).
int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fputs("Usage: skarrow-mapcheck [DIR]\n"
               "Loads PEDEPARM.TXT and every MAPn.TXT of DIR (default: the current folder) with the\n"
               "game's own loader and reports what would go wrong in play.\n",
               argc > 2 ? stderr : stdout);
    return argc > 2 ? 1 : 0;
  }
  const std::string folder = argc == 2 ? argv[1] : ".";
  const skarrow::CheckResult result = skarrow::CheckFolder(folder);
  for (const skarrow::CheckReport& report : result.reports) {
    std::printf("%s\n", skarrow::FormatReport(report).c_str());
  }
  std::printf("%d room%s checked: %d error%s, %d warning%s\n", result.roomsChecked,
              result.roomsChecked == 1 ? "" : "s", result.errors, result.errors == 1 ? "" : "s",
              result.warnings, result.warnings == 1 ? "" : "s");
  return result.errors > 0 ? 1 : 0;
}

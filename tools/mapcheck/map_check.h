#pragma once

#include <string>
#include <vector>

namespace skarrow {

// One finding about a file of the game folder.
struct CheckReport {
  std::string file;  // "MAP3.TXT", "PEDEPARM.TXT"
  int line = 0;      // 1-based line of the file, 0: the file as a whole
  bool error = true; // false: a warning
  std::string text;
};

struct CheckResult {
  std::vector<CheckReport> reports;  // in file order (parameters, then rooms), then line order
  int roomsChecked = 0;
  int errors = 0;
  int warnings = 0;
};

// Reads the folder's PEDEPARM.TXT and every MAPn.TXT (n 1-255, the rooms a
// door can name) with the game's own loader, then checks the loaded rooms:
// unrecognised items and options, unknown flags, doors without records,
// missing and unreachable rooms, the way out, room 1's start, areas a 'pede
// could leave the playfield from, overlong messages and empty signs.
CheckResult CheckFolder(const std::string& folder);

// "MAP3.TXT:12: error: unknown flag \"GATE\"" (without the line number for a
// report about the whole file).
std::string FormatReport(const CheckReport& report);

}  // namespace skarrow

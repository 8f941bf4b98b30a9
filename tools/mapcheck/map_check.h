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

// A way into a room that the walk from room 1 found: the head on the cell
// (x, y) of door `door` in room `fromRoom`, moving in `direction` (a keypad
// digit), passes into room `toRoom`.
struct RoomWay {
  int fromRoom = 0;
  int door = 0;
  int x = 0;
  int y = 0;
  int direction = 0;
  int toRoom = 0;
};

struct CheckResult {
  std::vector<CheckReport> reports;  // in file order (parameters, then rooms), then line order
  int roomsChecked = 0;
  int errors = 0;
  int warnings = 0;
  std::vector<RoomWay> ways;     // in the order the walk found them, the nearest to room 1 first
  std::vector<int> unreachable;  // rooms with a file that the walk from room 1 never entered
  bool escapeReached = false;    // a door out of the catacombs can be reached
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/network_address.h"
#include "platform/platform.h"

namespace skarrow {

struct Door;
class TextReader;

// The boards file of a door server: the BBSes whose callers may play, one
// line each, in the door folder. A DOS text file that the sysop writes:
//
//   ; tag   minutes  check                  the board's name
//   FSX     60       password               Fire Station X
//   DSB     -        192.0.2.7,10.1.0.0/16  Dark Side BBS
//   LAB     30       password,::1           The Lab
//
// Blank lines and lines that begin with ';' or '#' are comments. Words are
// separated by blanks or tabs:
// - the tag: 1 to 8 ASCII letters and digits, compared without regard to
//   case, shown as the file writes it ("Bob [FSX]");
// - the minutes of a visit, 1 to 1440, or '-' for the standard 240;
// - how its callers are checked, items separated by commas: "password"
//   (the password the board sends for each caller must be the one it sent
//   at the caller's first visit), and addresses or networks in numeric form
//   (the board must call from one of them). Every item given must hold.
// - the rest of the line, the board's name (the tag when there is none).
inline constexpr const char* kBoardsFile = "BOARDS.TXT";
inline constexpr std::size_t kBoardTagLimit = 8;
inline constexpr int16_t kBoardMinutesLimit = 1440;
// A line longer than this is a faulty line (and the rest of it is skipped).
inline constexpr std::size_t kBoardsLineLimit = 255;

struct Board {
  std::string tag;
  std::string name;
  int16_t minutes = 0;
  bool password = false;          // the caller's password is checked
  std::vector<Network> networks;  // the board calls from one of these (none: from anywhere)
  std::string check;              // the check as the file writes it, for the log
  int line = 0;
};

// A line that gives no board: its number and why, for the sysop's log.
struct BoardsProblem {
  int line = 0;
  std::string why;
};

struct BoardsList {
  std::vector<Board> boards;
  std::vector<BoardsProblem> problems;
};

// A tag as a boards file or a BBS may write it: 1 to 8 ASCII letters and digits.
bool ValidBoardTag(std::string_view tag);
// Reads a boards file. A faulty line (a bad tag, minutes or check, a tag
// already given, a line too long) gives no board and is listed with why:
// a board the sysop meant to allow is refused rather than let in unchecked.
BoardsList ParseBoards(TextReader& reader);
// The board with this tag, letters compared without regard to case, or nullptr.
const Board* FindBoard(const BoardsList& list, std::string_view tag);

// Reads kBoardsFile from the door folder: Ok and the list, or the open's
// status with the error number. A file held by another program is read all
// the same (the sysop's editor holds no lock that counts).
OpenStatus ReadBoardsFile(Door& door, BoardsList& list, int& error);

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <string>

#include "core/rules.h"

namespace skarrow {

// Door modes, held as the one-character code of the first argument.
// 0 means that no mode has been chosen yet.
enum DoorMode : char {
  kNoMode = 0,
  kGeneric = 'G',
  kStandard = 'S',
  kLocal = 'L',
  kWwiv = '4',
  kDoorSys = 'D',
  kOpus = 'O',
  kPcBoard = 'P',
  kCmdLine = 'C',
  kDoor32 = '3',
  kRlogin = 'R',  // a door server's caller, from the RLOGIN opening
};

inline constexpr std::size_t kNameLimit = 42;

// What the program keeps of the caller, filled at start-up.
struct CallerInfo {
  std::string name;              // at most kNameLimit characters
  uint8_t comPort = 0;           // 0: local operation; n: COMn
  uint16_t baud = 0;
  int16_t minutesLeft = kStartMinutes;
  bool lineFeeds = false;        // send LF after each CR to the caller
  char doorMode = kNoMode;
  int16_t node = 0;
  std::string dropPath = ".\\";  // always ends in a backslash
  bool diagnostics = false;      // option /D
};

}  // namespace skarrow

#pragma once

#include <cstdint>

namespace skarrow {

// The codes of keys and control characters, in the PC console's convention:
// an ordinary key is its character code, an extended key is 0 followed by its
// scan code. The key decoder makes them from a Linux terminal's bytes, the
// console and the caller's line deliver them, the input routines compare with
// them; the control characters are also what the screens are sent.

inline constexpr uint8_t kBell = 7;
inline constexpr uint8_t kBackspace = 8;  // the Backspace key; erases a character on a screen
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kCarriageReturn = 13;  // the Enter key
inline constexpr uint8_t kCtrlZ = 26;           // ends a DOS text file
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kDelete = 127;  // DEL: what a Linux terminal sends for Backspace
// A second backspace code: 255 erases like 8 in a line entry and on the screens.
inline constexpr uint8_t kSecondBackspace = 255;

// The prefix of an extended key: 0, then the scan code.
inline constexpr uint8_t kExtendedKey = 0;

// Scan codes of the PC keyboard that follow the prefix.
inline constexpr uint8_t kScanF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kScanF2 = kScanF1 + 1;
inline constexpr uint8_t kScanF3 = kScanF1 + 2;
inline constexpr uint8_t kScanF4 = kScanF1 + 3;
inline constexpr uint8_t kScanF5 = kScanF1 + 4;
inline constexpr uint8_t kScanF6 = kScanF1 + 5;
inline constexpr uint8_t kScanF11 = 133;  // F11 and F12 are 133 and 134
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanCentre = 76;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanBackTab = 15;
inline constexpr uint8_t kScanCtrlAt = 3;
// A sequence the decoder does not know: 0 followed by this code does nothing
// anywhere in the program.
inline constexpr uint8_t kScanUnknown = 0;

// The sysop's function keys, F1 to F6, which the key reader carries out.
inline constexpr uint8_t kFirstSysopKey = kScanF1;
inline constexpr uint8_t kLastSysopKey = kScanF6;

}  // namespace skarrow

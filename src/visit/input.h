#pragma once

#include <cstdint>
#include <string>

namespace skarrow {

struct Door;

// True in local mode; otherwise the carrier-detect bit. A hang-up signal
// counts as a lost carrier in every mode.
bool CarrierPresent(Door& door);
// The data-ready bit of the link status; asked only with a COM port in use.
bool RemoteByteWaiting(Door& door);
// Runs CheckTime, then tells whether a key waits on either keyboard.
bool KeyWaiting(Door& door);
// The central read-key routine. 0 means nothing for the caller (a sysop
// function key was handled, or another extended key). Ends the program when
// the carrier is lost or a time limit strikes. Waits without spinning.
// The caller's cursor and function keys (ESC [ A, ESC O P ...) are decoded
// as the local keyboard's are and give 0 as well (never a sysop key); a lone
// ESC from the caller is the Esc key once nothing follows it for 100 ms.
uint8_t ReadKey(Door& door);
// ReadKey for the keys of a room: the cursor keys of either keyboard give the
// digit where they sit on the numeric keypad (up 8, down 2, left 4, right 6,
// Home 7, PgUp 9, End 1, PgDn 3). A cursor key that steers counts as input
// (LastInputTime), from the console as from the caller's line; the console's
// other extended keys do not, here as everywhere.
uint8_t ReadRoomKey(Door& door);
// ReadKey until it gives a key for the caller (not 0).
uint8_t WaitForKey(Door& door);
// One-line entry with echo at (column, row); 8 and 255 erase (a terminal's
// DEL comes from the key decoders as 8). Returns the text, empty after ESC.
std::string InputLine(Door& door, int maxLength, int column, int row);
// Waits for Y, N or Enter; true for yes.
bool AskYesNo(Door& door);

}  // namespace skarrow

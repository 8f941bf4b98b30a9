#pragma once

#include <string>
#include <string_view>

namespace skarrow {

struct Door;

// The players of a door server's password-checked boards: for each board's
// tag and each alias, a salted hash of the password the board sent at the
// player's first visit (Platform::HashSecret), never the password itself.
// A text file in the door folder that the door writes, one player a line:
// tag, a tab, the hash, a tab, the alias. The sysop lets a player choose a
// new password by deleting the player's line.
inline constexpr const char* kPlayersFile = "players.dat";

enum class PasswordCheck {
  Matched,     // the password is the one kept for this player
  Registered,  // the player's first visit: the password is kept from now on
  Wrong,       // another password is kept for this player
  Failed,      // the file could not be read or written, or no hash made: `problem` says why
};

// Checks `password` for the player `alias` of the board `tag` (both compared
// without regard to case), keeping it at the first visit. Reading shares the
// file with the other nodes; keeping a new player holds it exclusively while
// it is read again and replaced, so two nodes that see the same new player
// at once keep one password, and the second is checked against it. A file
// held by another node is tried again as the score file is, and not at all
// once the caller has hung up.
PasswordCheck CheckPlayerPassword(Door& door, std::string_view tag, std::string_view alias,
                                  std::string_view password, std::string& problem);

}  // namespace skarrow

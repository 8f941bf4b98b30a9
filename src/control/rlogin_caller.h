#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skarrow {

struct Door;

// RLOGIN mode: the door as a door server for the callers of many BBSes. The
// caller's line (a TCP socket on standard input/output, as inetd or a systemd
// socket unit hands it over, or /H) opens with an RLOGIN handshake whose
// server user name is "[TAG]alias"; the tag names the caller's board in the
// boards file (BOARDS.TXT), which says how its callers are checked and how
// many minutes they get. The caller plays as "alias [TAG]", so that the high
// scores and the log show each player's board and two boards' players of one
// name stay apart.

// How long the client has for its whole opening, counted from the moment the
// line is taken over. Real clients send it at once; a client that sends
// nothing, or drips it byte by byte, is let go after this.
inline constexpr int kRloginOpeningSeconds = 5;

// What the opening and the boards file made of the caller.
struct RloginEntry {
  bool hungUp = false;    // the caller left before the opening was whole
  std::string refusal;    // why the caller is refused, a word for the log ("" when admitted)
  std::string callerLine; // the one line the refused caller is told ("" when the client was never answered)
  std::string fields;     // for the log: the board, the alias, the peer, the terminal, the check
  std::vector<std::string> boardErrors;  // the boards file's faults, for the log
};

// The caller's record before the opening: a remote caller (COM1) on an
// RLOGIN line, with line feeds; the name and the minutes come with the opening.
void PrepareRloginCaller(Door& door);
// Reads the opening (waiting at most kRloginOpeningSeconds) once the line
// has been chosen, and checks the caller against the boards file: the tag, the
// board's addresses, the password kept from the caller's first visit (kept now
// at a first visit). An admitted caller's record gets the name "alias [TAG]"
// (within the name's limit), the board's minutes and the terminal's speed.
// Logs nothing: start-up logs its start line first.
RloginEntry TakeRloginCaller(Door& door);
// After the start line: logs the caller's board and check, or the refusal.
// A refused caller is told the entry's line; the visit then ends through the
// exit routine. Returns only for an admitted caller.
void AdmitRloginCaller(Door& door, const RloginEntry& entry);

// The name a door server's caller plays under: the alias (made inert, cut so
// that the whole fits the name's limit) and the board's tag in brackets.
std::string NameWithBoard(std::string_view alias, std::string_view tag);

}  // namespace skarrow

#pragma once

#include <string>

namespace skarrow {

struct Door;

// What a reader leaves for start-up to do once the caller's line has been
// chosen: the checks talk to the caller, or wait for the sysop's keyboard, so
// they run after Platform::ChooseLine (which tells the two apart when the
// caller is on standard input/output) and before the link is opened.
enum class CallerCheck {
  None,
  AnsiQuestion,   // the drop file says the caller has no ANSI graphics
  CarrierTest,    // GENERIC: the missing-carrier countdown, when remote
  DiagnosticKey,  // OPUS with /D: "Press a key to continue.." for the sysop
};

// The drop-file readers. Each opens its file under door.caller.dropPath (the
// path keeps its DOS form; the platform maps it), fills door.caller (name, COM
// port, baud, minutes left, line-feed flag) and returns the check that is
// still due. A file that can't be opened is reported on the local screen
// only, followed by a 4-second pause and the exit routine: no return then.
//
// A file with fewer lines, or shorter than its block, leaves the fields of
// what is missing at the values they hold (the record's start values), and
// the rules then act on those values: where a speed of 0 means a local
// caller, so does a missing speed (a damaged file names no line to talk on);
// a missing ANSI entry brings the ANSI question; a missing port is COM 0.
// Names lose their control characters (each becomes a blank, see InertText),
// since they go into the score file and onto both screens, and are cut to
// kNameLimit characters.

// STANDARD: "DORINFO<node>.DEF"; start-up passes 1 for a node of 0 or less.
// For nodes 10 to 35, when that file does not exist, the name BBSes write
// with a letter for the node ("DORINFOA.DEF" for node 10).
CallerCheck ReadDorinfo(Door& door, int node);
// DOORSYS: "DOOR.SYS".
CallerCheck ReadDoorSys(Door& door);
// WWIV: "CHAIN.TXT". Never asks the ANSI question.
CallerCheck ReadChainTxt(Door& door);
// DOOR32: "DOOR32.SYS": line 1 the connection type (0 local, 1 serial, any
// other a telnet socket), 2 the handle of the caller's line, 3 the speed, 6
// the real name, 7 the alias (the name taken; the real name when it is empty),
// 9 the minutes left, 10 the emulation (0, ASCII, brings the ANSI question),
// 11 the node (taken when /N gave none). A remote caller's handle becomes the
// caller's line (as /H<handle>) unless /H or /T gave one: a serial handle must
// be an open descriptor, a telnet handle a TCP socket; -1 or 0 for telnet mean
// standard input/output. A handle that is none of these is reported on the
// local screen like a file that can't be read, and the program ends.
CallerCheck ReadDoor32Sys(Door& door);
// GENERIC: "GENDOR<node>.TXT" with the node as given. The file holds no name;
// start-up asks for it at its end.
CallerCheck ReadGendor(Door& door, int node);
// OPUS: "LASTUS<hex node>.DAT", binary. With door.caller.diagnostics it
// reports what it read on the local screen and leaves the wait for a local
// key (CallerCheck::DiagnosticKey).
CallerCheck ReadLastus(Door& door, int node);
// PCBOARD: "PCBOARD.SYS", binary.
CallerCheck ReadPcboardSys(Door& door);

// The file name of the OPUS reader, path included: "LASTUS05.DAT" for node 5.
std::string LastusFileName(const std::string& dropPath, int node);

// Runs what a reader left to do: nothing, the ANSI question, the carrier test
// or the diagnostic key wait.
void RunCallerCheck(Door& door, CallerCheck check);
// "Press a key to continue.." on the local screen, then a wait for a local key,
// read directly and thrown away. A hang-up signal ends the wait, and so does
// a minute without a key (a node may have no keyboard at all).
void AwaitDiagnosticKey(Door& door);
// Tells the caller that the game needs ANSI and asks whether to leave. Yes ends
// the program through the exit routine; no returns.
void AskAnsiQuestion(Door& door);
// With a remote caller whose carrier is missing: counts 10 seconds down on the
// local screen; a space from the sysop makes the game a local one (COM port 0).
// When it runs out the COM port stays, and the next wait for a key finds the
// carrier gone. Ends at once on a hang-up signal.
void CarrierTest(Door& door);

}  // namespace skarrow

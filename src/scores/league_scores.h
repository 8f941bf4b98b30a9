#pragma once

#include <string>

namespace skarrow {

struct Door;

// The league's side of a finished game: when the door folder belongs to a
// league, the game is entered in its journal (league/league_member.h). Called
// by UpdateScores under the score file's exclusive lock, before the new list
// is put in place. Shows nothing (nobody waits for a key under the lock);
// returns what went wrong, empty when the game was recorded or the folder
// belongs to no league.
std::string RecordGameForLeague(Door& door);
// Tells the caller and the log that the league did not get the game, once
// the lock is let go; waits for a key.
void ReportLeagueFailure(Door& door, const std::string& problem);

// The league table at the title (key L): the table of the folder's league
// in the frame of the high-score table, until a key. False, with nothing
// shown, when the door folder belongs to no league.
bool ShowLeagueTable(Door& door);

}  // namespace skarrow

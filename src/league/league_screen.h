#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "league/league_format.h"

namespace skarrow {

// The league table drawn as the door's high-score table is: a framed header
// with the league's name and season, one framed row per game (place, score,
// board, player, how the game ended), the best in bold, a bottom border,
// and a line below it with the table's revision, date and number of games.
// Each row is 70 columns wide and belongs at column 5 of its screen row; the
// first row belongs on screen row 4, the rest follow one a row. Names are
// shown as the table holds them: a caller that shows them on a terminal
// makes them inert first (InertText). With `ansi` false the rows hold no
// escape sequence at all.
std::vector<std::string> LeagueScreenRows(const LeagueTable& table, std::size_t entries, bool ansi);

// How a game ended, in at most 11 characters: "escaped 7", "died in 3".
std::string LeagueGameEnd(const LeagueGame& game);

// The pieces of those rows, for a page or a bulletin that frames the table
// in its own way: the heading ("Friday Night - league table, season 3"),
// the revision's line ("revision 41 of 2027-01-03, 2 games", or that no
// table has come from the hub yet), the line of an empty table, and a game's
// line inside the frame: 59 columns of place (`place`, from 1), score,
// board, player (cut to 20 bytes) and how it ended. Names as in the table.
std::string LeagueTableTitle(const LeagueTable& table);
std::string LeagueTableRevision(const LeagueTable& table);
inline constexpr const char* kNoLeagueGames = "No games in this season yet.";
std::string LeagueGameRow(const LeagueGame& game, std::size_t place);

// The table as a BBS bulletin: three empty lines, then the rows, each
// indented by four blanks so it stands where the door shows it, CR LF line
// ends; `ansi` clears the screen first and keeps the bold of the best game.
std::string LeagueBulletin(const LeagueTable& table, std::size_t entries, bool ansi);

}  // namespace skarrow

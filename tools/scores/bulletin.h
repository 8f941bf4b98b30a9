#pragma once

#include <optional>
#include <string>
#include <vector>

#include "league/league_format.h"

namespace skarrow {

// One row of a table: a place, its score and its text as the score file
// holds it (CP437; any byte a file or a hand may have put there).
struct BulletinRow {
  int position = 0;
  unsigned score = 0;
  std::string text;
};

// The high-score table of a bulletin: its title and its rows, best first.
struct BulletinTable {
  std::string title;
  std::vector<BulletinRow> rows;
};

// What a bulletin shows: the high scores, and under them the league table
// when the door folder belongs to a league.
struct Bulletin {
  BulletinTable scores;
  // The head of the league table and its first entries as the folder holds
  // them: names as other boards sent them (any bytes), made inert as they
  // are shown.
  std::optional<LeagueTable> league;
};

// Texts are cut to this many characters in the bulletins, so a row keeps
// the frame within 80 columns; the web page shows them whole.
inline constexpr std::size_t kBulletinTextWidth = 46;

// The tables framed as the door frames its high-score table, for a BBS's
// bulletin: CP437, lines ended with CR LF, the frame and titles in colour and
// the best entry in bold. Nothing in it but text, line ends and ANSI colour
// sequences ("ESC [ ... m"): a text of the file is made inert first, as the
// door shows it. The league table follows after an empty line, in the same
// frame: its heading with the revision's line under it, then a row a game
// (place, score, board, player cut to 20 characters, how it ended).
std::string AnsiBulletin(const Bulletin& bulletin);
// The same in plain ASCII (no escape at all; a CP437 letter becomes the
// nearest ASCII one, or '?'), CR LF line ends.
std::string AsciiBulletin(const Bulletin& bulletin);
// The tables as one self-contained HTML page (UTF-8): no script, no outside
// resource (a Content-Security-Policy forbids both), every text of the file
// escaped, laid out to read on a phone as well as a desktop. The league
// table is a section of its own under the high scores, names whole.
std::string HtmlPage(const Bulletin& bulletin);

}  // namespace skarrow

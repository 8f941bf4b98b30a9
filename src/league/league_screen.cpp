/*
 * Turns a league table already in memory into text rows 70 columns wide, for the door's screen or
 * for a bulletin. Small helpers build the title, the revision line and each game's line;
 * LeagueScreenRows frames them, and LeagueBulletin indents and joins the finished rows. Nothing is
 * kept between calls.
 */
#include "league/league_screen.h"

#include <cstdio>

namespace skarrow {

namespace {

constexpr const char* kBorder = "  (*>------------------------------------------------------------<*)  ";
// A game row fills this exactly: 2 blanks, the 59 columns of LeagueGameRow and 1 blank. Framed
// adds 4 columns on each side, which makes 70.
constexpr std::size_t kInside = 62;
constexpr std::size_t kNameWidth = 20;

std::string Framed(const std::string& inside) { return "   |" + inside + "|   "; }

// `text` centred in the frame, cut to fit.
std::string Centred(std::string text) {
  if (text.size() > kInside - 2) text.resize(kInside - 2);
  // An odd blank goes to the right: a title of 37 bytes gets 12 before it and 13 after.
  const std::size_t left = (kInside - text.size()) / 2;
  return Framed(std::string(left, ' ') + text + std::string(kInside - left - text.size(), ' '));
}

std::string Cut(const std::string& text, std::size_t width) { return text.size() > width ? text.substr(0, width) : text; }

}  // namespace

std::string LeagueGameEnd(const LeagueGame& game) {
  return game.escaped ? "escaped " + std::to_string(game.rooms) : "died in " + std::to_string(game.room);
}

std::string LeagueTableTitle(const LeagueTable& table) {
  return table.league + " - league table, season " + std::to_string(table.season);
}

std::string LeagueTableRevision(const LeagueTable& table) {
  // Revision 0 is what ReadLeagueTable leaves when there is no table file.
  return table.revision > 0 ? "revision " + std::to_string(table.revision) + " of " +
                                  FormatUtc(table.published).substr(0, 10) + ", " + std::to_string(table.gameCount) +
                                  " games"
                            : "no table has come from the hub yet";
}

std::string LeagueGameRow(const LeagueGame& game, std::size_t place) {
  char line[160];
  // The widths only pad, so the name is cut first; a place above 99 would widen the row and push
  // the frame out.
  std::snprintf(line, sizeof line, "%2zu] %5u %-16s %-20s %-11s", place, static_cast<unsigned>(game.score),
                game.board.c_str(), Cut(game.name, kNameWidth).c_str(), LeagueGameEnd(game).c_str());
  return line;
}

std::vector<std::string> LeagueScreenRows(const LeagueTable& table, std::size_t entries, bool ansi) {
  std::vector<std::string> rows;
  rows.push_back(kBorder);
  rows.push_back(Centred(LeagueTableTitle(table)));
  rows.push_back(kBorder);
  // Unused places still get a row, so the result has `entries` + 5 rows however few games there
  // are.
  for (std::size_t i = 0; i < entries; ++i) {
    if (i >= table.entries.size()) {
      rows.push_back(i == 0 ? Centred(kNoLeagueGames) : Framed(std::string(kInside, ' ')));
      continue;
    }
    const bool best = i == 0 && ansi;
    // The bold codes go around the padded row, adding bytes but no columns.
    rows.push_back(Framed(std::string("  ") + (best ? "\x1b[1m" : "") + LeagueGameRow(table.entries[i], i + 1) +
                          (best ? "\x1b[0m" : "") + " "));
  }
  rows.push_back(kBorder);
  const std::string info = LeagueTableRevision(table);
  // Cannot wrap below zero: with two 19-digit numbers the line is 69 bytes.
  const std::size_t left = (70 - info.size()) / 2;
  rows.push_back(std::string(left, ' ') + info + std::string(70 - left - info.size(), ' '));
  return rows;
}

std::string LeagueBulletin(const LeagueTable& table, std::size_t entries, bool ansi) {
  std::string text = ansi ? "\x1b[0m\x1b[2J\x1b[H" : "";
  text += "\r\n\r\n\r\n";
  for (const std::string& row : LeagueScreenRows(table, entries, ansi)) {
    std::string line = "    " + row;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\r\n";
  }
  return text;
}

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <string>

#include "league/league_format.h"

namespace skarrow {

// A game of `board` as its journal of 1767225600 (2026-01-01) holds its
// `number`th: the id "<board>.1767225600.<number>", node 2, ended at
// `played`, 7 rooms reached, and escaped (room 0) or lost in room 3.
inline LeagueGame MakeLeagueGame(const std::string& board, int64_t number, uint16_t score, int64_t played,
                                 const std::string& name, bool escaped = true) {
  LeagueGame g;
  g.board = board;
  g.id = board + ".1767225600." + std::to_string(number);
  g.node = 2;
  g.played = played;
  g.score = score;
  g.room = escaped ? 0 : 3;
  g.rooms = 7;
  g.escaped = escaped;
  g.name = name;
  return g;
}

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <string>

#include "league/league_format.h"
#include "platform/platform.h"

namespace skarrow {

// A door folder belongs to a league when it holds the league's settings,
// which `skarrow-league join` writes. Without them the door does nothing
// for any league: it opens no other league file and writes none.
inline constexpr const char* kLeagueSettingsFile = "league/member.conf";
// The door's journal of finished games, appended to under the score file's
// lock; the daily event reads it.
inline constexpr const char* kLeagueJournalFile = "league/games.jnl";
// The newest league table the daily event took from the hub, checked.
inline constexpr const char* kLeagueTableFile = "league/table.dat";

enum class LeagueStatus {
  NoLeague,  // the folder belongs to no league
  Ok,
  Failed,    // a league's file could not be read or written; `why` says so
};

// Reads the league's settings of the door folder.
LeagueStatus ReadLeagueSettings(Platform& platform, MemberSettings& settings, std::string& why);

// Enters a finished game in the journal of the folder's league, with the
// next number of the journal (and so an id no other game of the league
// has), flushed to disk before this returns. The caller holds the score
// file's exclusive lock, which every writer of the journal takes, so the
// numbers follow one another. `game` brings everything but the id and the
// board. A journal cut short by a crash keeps its whole lines: the new line
// starts on a line of its own.
LeagueStatus RecordLeagueGame(Platform& platform, const LeagueGame& game, std::string& why);

// Reads the head of the folder's league table and its first `entries`
// entries.
LeagueStatus ReadLeagueTable(Platform& platform, std::size_t entries, LeagueTable& table, std::string& why);

}  // namespace skarrow

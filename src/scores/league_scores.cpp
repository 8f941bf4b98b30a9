#include "scores/league_scores.h"

#include "core/door.h"
#include "core/event_log.h"
#include "league/league_member.h"
#include "league/league_screen.h"
#include "terminal/output.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "visit/popup.h"

namespace skarrow {

namespace {

// The rows the title's table shows: as many as the high-score table's ten.
constexpr std::size_t kShownEntries = 10;

}  // namespace

std::string RecordGameForLeague(Door& door) {
  LeagueGame game;
  game.node = door.caller.node;
  game.played = door.platform.WallSeconds();
  game.score = door.game.score;
  game.room = door.game.room;
  game.rooms = door.game.highestRoom;
  game.escaped = door.game.room == 0;
  game.name = door.caller.name;
  std::string why;
  return RecordLeagueGame(door.platform, game, why) == LeagueStatus::Failed ? why : std::string();
}

void ReportLeagueFailure(Door& door, const std::string& problem) {
  constexpr const char* kMessage = "Error: the league could not record this game. Press a key.";
  LogError(door, "league", kMessage, " why=" + LogText(problem));
  PopupBox(door, 2, 12, 0, kMessage);
}

bool ShowLeagueTable(Door& door) {
  LeagueTable table;
  std::string why;
  const LeagueStatus status = ReadLeagueTable(door.platform, kShownEntries, table, why);
  if (status == LeagueStatus::NoLeague) return false;
  SendBoth(door, "\x1b[2J");
  if (status == LeagueStatus::Failed) {
    constexpr const char* kMessage = "Error: the league table cannot be read. Press a key.";
    LogError(door, "league", kMessage, " why=" + LogText(why));
    PopupBox(door, 5, 12, 0, kMessage);
    return true;
  }
  // The table comes from other boards: every name is made inert as it is
  // shown, as the high-score table does with its entries.
  table.league = InertText(table.league);
  for (LeagueGame& game : table.entries) game.name = InertText(game.name);
  int row = 4;
  for (const std::string& line : LeagueScreenRows(table, kShownEntries, true)) {
    SendBoth(door, Format("\x1b[%d;5f", row++) + line);
  }
  PopupBox(door, 25, 20, 0, " Press a key to continue.. ");
  return true;
}

}  // namespace skarrow

/*
 * Keeps the hub's records in an SQLite database and turns them into the table it publishes.
 * Ledger::Open has to succeed first, because a Statement is prepared on the connection it makes. A
 * Statement remembers its first failure: later binds and steps then do nothing, so a caller can
 * chain them and ask Ok() once at the end. ReadHubState collects the league's rows from meta, and
 * BuildTable uses the season found there to pick the packets and games that count.
 */
#include "ledger.h"

#include <cstdlib>

namespace skarrow::league {

// Statements on this ledger must be gone by now: sqlite3_close refuses to close a connection that
// still has unfinalized ones.
Ledger::~Ledger() {
  if (db_ != nullptr) sqlite3_close(db_);
}

bool Ledger::Open(const std::string& path, bool create, std::string& why) {
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty ledger.
  // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails, unless memory ran out. The message is
    // read from that handle, and the destructor closes it.
    why = "cannot open the ledger " + path + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  // Waits up to 10 seconds for another process's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 10000);
  // Every commit reaches the disk before the merge goes on: a hub killed
  // or cut off from power at any moment keeps each merge whole or not at all.
  return Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", why);
}

bool Ledger::Exec(const char* sql, std::string& why) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    why = std::string("ledger: ") + (message != nullptr ? message : "error");
    // SQLite allocated the message, so it goes back through sqlite3_free, which accepts null.
    sqlite3_free(message);
    return false;
  }
  return true;
}

std::string Ledger::Error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no ledger"; }

Ledger::Statement::Statement(Ledger& ledger, const char* sql) {
  // On failure SQLite leaves statement_ null, which sqlite3_finalize takes without harm.
  ok_ = sqlite3_prepare_v2(ledger.db_, sql, -1, &statement_, nullptr) == SQLITE_OK;
}

Ledger::Statement::~Statement() { sqlite3_finalize(statement_); }

Ledger::Statement& Ledger::Statement::Bind(int at, int64_t value) {
  if (ok_) ok_ = sqlite3_bind_int64(statement_, at, value) == SQLITE_OK;
  return *this;
}

Ledger::Statement& Ledger::Statement::Bind(int at, const std::string& value) {
  if (ok_) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `value` may be a temporary.
    ok_ = sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) ==
          SQLITE_OK;
  }
  return *this;
}

Ledger::Statement& Ledger::Statement::BindBlob(int at, const std::string& value) {
  // A blob keeps every byte of a name, whatever its encoding.
  if (ok_) {
    ok_ = sqlite3_bind_blob(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) ==
          SQLITE_OK;
  }
  return *this;
}

// False means either that no row is left or that an error came up; only the error clears ok_.
bool Ledger::Statement::Step() {
  if (!ok_) return false;
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) ok_ = false;
  return false;
}

int64_t Ledger::Statement::Int(int column) { return sqlite3_column_int64(statement_, column); }

std::string Ledger::Statement::Text(int column) {
  // The blob is asked for before its size, the order SQLite documents. NULL and a zero-length
  // value both give a null pointer, hence an empty string.
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void Ledger::Statement::Reset() {
  // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
  // again is NULL.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::string Ledger::Meta(const std::string& key) {
  Statement s(*this, "SELECT value FROM meta WHERE key = ?1");
  s.Bind(1, key);
  // A missing key, an empty value and a failed query all come back as an empty string.
  return s.Step() ? s.Text(0) : std::string();
}

bool Ledger::SetMeta(const std::string& key, const std::string& value) {
  Statement s(*this, "INSERT INTO meta(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  s.Bind(1, key).Bind(2, value);
  // An upsert returns no row, so Step() is false even on success and Ok() gives the answer.
  s.Step();
  return s.Ok();
}

bool ReadHubState(Ledger& ledger, HubState& state, std::string& why) {
  state.league = ledger.Meta("league");
  const std::string season = ledger.Meta("season");
  if (state.league.empty() || season.empty()) {
    why = "the ledger holds no league (was init-hub run for this folder?)";
    return false;
  }
  state.season = std::atoi(season.c_str());
  state.seasonStart = std::atoll(ledger.Meta("season_start").c_str());
  state.revision = std::atoll(ledger.Meta("revision").c_str());
  state.revisionTime = std::atoll(ledger.Meta("revision_time").c_str());
  return true;
}

LeagueTable BuildTable(Ledger& ledger, const HubState& state) {
  LeagueTable table;
  table.league = state.league;
  table.season = state.season;
  table.seasonStart = state.seasonStart;
  table.revision = state.revision;
  table.published = state.revisionTime;
  // A member without a packet this season gets NULL from the subquery, which Int reads as 0, so
  // the board is still listed.
  Ledger::Statement members(ledger,
                            "SELECT m.board, (SELECT MAX(p.serial) FROM packets p WHERE p.board = m.board AND "
                            "p.season = ?1) FROM members m ORDER BY m.board");
  members.Bind(1, state.season);
  while (members.Step()) table.confirmed.emplace_back(members.Text(0), members.Int(1));
  // No ORDER BY is needed, since SortLeagueGames sets the order below.
  Ledger::Statement games(ledger,
                          "SELECT id, board, node, played, score, room, rooms, escaped, name FROM games WHERE "
                          "season = ?1");
  games.Bind(1, state.season);
  while (games.Step()) {
    LeagueGame g;
    g.id = games.Text(0);
    g.board = games.Text(1);
    g.node = static_cast<int>(games.Int(2));
    g.played = games.Int(3);
    g.score = static_cast<uint16_t>(games.Int(4));
    g.room = static_cast<int>(games.Int(5));
    g.rooms = static_cast<int>(games.Int(6));
    g.escaped = games.Int(7) != 0;
    g.name = games.Text(8);
    table.entries.push_back(std::move(g));
  }
  SortLeagueGames(table.entries);
  table.gameCount = static_cast<int64_t>(table.entries.size());
  return table;
}

}  // namespace skarrow::league

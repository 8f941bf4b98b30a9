#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "league/league_format.h"

namespace skarrow::league {

// The hub's ledger: an SQLite database. Every statement binds its values as
// parameters; nothing a packet holds is ever part of SQL text.
class Ledger {
 public:
  Ledger() = default;
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  bool Open(const std::string& path, bool create, std::string& why);
  // Runs SQL text that is the program's own (no values in it).
  bool Exec(const char* sql, std::string& why);

  // A prepared statement; Bind* take 1-based positions.
  class Statement {
   public:
    Statement(Ledger& ledger, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int at, int64_t value);
    Statement& Bind(int at, const std::string& value);  // as text
    // As raw bytes: a player's name may hold any bytes at all.
    Statement& BindBlob(int at, const std::string& value);
    // True while a row is there; Done() tells a finished statement from an error.
    bool Step();
    bool Ok() const { return ok_; }
    int64_t Int(int column);
    std::string Text(int column);
    void Reset();

   private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = true;
  };

  std::string Meta(const std::string& key);
  bool SetMeta(const std::string& key, const std::string& value);
  std::string Error() const;
  sqlite3* Handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// What the ledger holds of its league.
struct HubState {
  std::string league;
  int season = 1;
  int64_t seasonStart = 0;
  int64_t revision = 0;
  int64_t revisionTime = 0;
};
bool ReadHubState(Ledger& ledger, HubState& state, std::string& why);

// The table of the ledger's current season: a pure function of the ledger.
LeagueTable BuildTable(Ledger& ledger, const HubState& state);

}  // namespace skarrow::league

// The hub's commands: init-hub, add-member, merge, status, new-season.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "league/league_format.h"
#include "ledger.h"
#include "league_tool.h"

namespace skarrow::league {

namespace {

// 64 MiB, or 67108864 bytes. Merge sets a larger packet aside as unreadable.
constexpr std::size_t kPacketLimit = 64u << 20;

// One place for the hub's folder layout. Board names become parts of these paths, so they have to
// pass ValidBoardName first, as AddMember sees to.
struct Hub {
  std::string dir;
  Settings settings;
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string Log() const { return Path("league.log"); }
  std::string Inbox(const std::string& board) const { return Path("members/" + board + "/in"); }
  std::string Outbox(const std::string& board) const { return Path("members/" + board + "/out"); }
  std::string KeyFile(const std::string& board) const { return Path("keys/" + board + ".key"); }
  std::string PasswordFile(const std::string& board) const { return Path("keys/" + board + ".pwd"); }
};

// Made absolute because these paths end up in nodes.conf, which binkd may read from another
// working folder.
std::string HubDir(const Args& args) { return Absolute(args.Option("dir", ".")); }

// Every command but InitHub starts here. hub.conf is read before the ledger, so a wrong folder is
// reported as such and not as a database error.
bool OpenHub(const Args& args, Hub& hub, Ledger& ledger, std::string& why) {
  hub.dir = HubDir(args);
  int error = 0;
  const auto text = ReadFile(hub.Path("hub.conf"), 65536, error);
  if (!text) {
    why = hub.Path("hub.conf") + ": " + std::strerror(error) + " (is this a hub's folder? see init-hub)";
    return false;
  }
  if (!ParseSettings(*text, hub.settings, why)) {
    // ParseSettings names just the line, so the file is put in front of it.
    why = hub.Path("hub.conf") + ": " + why;
    return false;
  }
  return ledger.Open(hub.Path("ledger.db"), false, why);
}

// binkd's node lines, one per member, each with its fileboxes: what a member
// sends lands in its own inbox, and only a session with its password writes
// there; what waits in its outbox is held until the member polls.
bool WriteNodes(const Hub& hub, Ledger& ledger, std::string& why) {
  // The whole file is built anew from the ledger rather than appended to, so it cannot drift from
  // the members table. If one password file is missing or malformed, the function returns before
  // WriteWhole and the old nodes.conf stays in use.
  std::string text = "# The league's members, written by skarrow-league add-member. Keep it mode 600.\n";
  Ledger::Statement members(ledger, "SELECT board, address FROM members ORDER BY board");
  while (members.Step()) {
    const std::string board = members.Text(0);
    std::string password;
    if (!ReadKeyFile(hub.PasswordFile(board), password, why, 24)) return false;
    // The dash stands where binkd takes a host, so the hub has none to call and the member must
    // poll. The outbox comes before the inbox.
    text += "node " + members.Text(1) + "@" + kDomain + " - " + password + " h " + hub.Outbox(board) + " " +
            hub.Inbox(board) + "\n";
  }
  return WriteWhole(hub.Path("nodes.conf"), text, 0600, why);
}

std::string BinkdConfig(const std::string& dir, const std::string& address, int zone, const std::string& listen,
                        const std::string& name) {
  const std::size_t colon = listen.rfind(':');
  std::string text = "# binkd of the league's hub, written by skarrow-league init-hub.\n";
  text += "# Run it as the hub's user: binkd -C -q " + dir + "/binkd.conf\n";
  text += std::string("domain ") + kDomain + " " + dir + "/outbound " + std::to_string(zone) + "\n";
  text += "address " + address + "@" + kDomain + "\n";
  text += "sysname \"" + name + "\"\nsysop \"sysop\"\nlocation \"-\"\nnodeinfo TCP,BINKP\n";
  text += "iport " + listen.substr(colon + 1) + "\n";
  text += "bindaddr " + listen.substr(0, colon) + "\n";
  text += "log " + dir + "/binkd.log\nloglevel 4\nconlog 0\n";
  text += "pid-file " + dir + "/binkd.pid\n";
  // Whatever arrives outside a member's password-checked session lands
  // here; the merge never reads either folder.
  text += "inbound " + dir + "/inbound\n";
  text += "inbound-nonsecure " + dir + "/insecure\n";
  text += "temp-inbound " + dir + "/temp\n";
  text += "kill-old-bsy 10m\nkill-dup-partial-files\n";
  // Members are kept in a file of their own, so add-member can rewrite that one and leave this
  // configuration alone.
  text += "include " + dir + "/nodes.conf\n";
  return text;
}

// The table's next revision, made at `now`: in `state` and the ledger's
// meta (inside the caller's transaction). False when the ledger failed.
bool NextRevision(Ledger& ledger, HubState& state, int64_t now) {
  // `state` is raised before the ledger is written, so after a false return the two may differ;
  // the callers then give up without a COMMIT.
  ++state.revision;
  state.revisionTime = now;
  return ledger.SetMeta("revision", std::to_string(state.revision)) &&
         ledger.SetMeta("revision_time", std::to_string(state.revisionTime));
}

// What is done with a file of a member's inbox once the merge is committed.
struct Disposal {
  std::string board;
  std::string name;
  // The digest of the content, or of the file's name when the content could not be read.
  std::string sha;
  std::string reason;  // empty: merged or already merged, removed
};

// Packets are .lpk files, not FTN mail packets (.pkt), which binkd renames
// by a scheme of its own when one of the name is there already.
bool IsPacketName(const std::string& name) { return IsDeliveredName(name, ".lpk"); }

// Checks one packet from `board`'s inbox; on success its games and the
// packet enter the ledger (inside the merge's transaction). Returns the
// reason it is refused, empty when it was merged. `added` counts new games.
std::string MergePacket(Hub& hub, Ledger& ledger, const HubState& state, const std::string& board,
                        const std::string& keyHex, const std::string& content, const std::string& sha, int& added) {
  // The checks run from the outside in: the signature is tested over the raw body before a byte of
  // it is parsed, so the parser sees only text made with the member's key.
  SignedText signedText;
  std::string why;
  if (!SplitSigned(content, signedText, why)) return "damaged: " + why;
  if (!SameHex(HmacHex(keyHex, signedText.body), signedText.signatureHex)) {
    return "forged or altered: the signature is not one of " + board + "'s league key";
  }
  LeaguePacket packet;
  if (!ParsePacketBody(signedText.body, packet, why)) return "malformed: " + why;
  // The league name is the sender's own text, so it is escaped before it enters the reason, which
  // goes to the log and the terminal.
  if (packet.league != state.league) return "of another league (" + EscapeLeagueWord(packet.league) + ")";
  // A valid signature proves just which key was used. This keeps a member from reporting games
  // under another board's name.
  if (packet.board != board) return "sent as board " + packet.board + " through " + board + "'s inbox";
  // Only the current season is open. With the league in season 3, a packet of season 2 is late and
  // one of season 4 is ahead.
  if (packet.season < state.season) {
    return "late: a packet of season " + std::to_string(packet.season) + ", the league is in season " +
           std::to_string(state.season);
  }
  if (packet.season > state.season) {
    return "of season " + std::to_string(packet.season) + ", ahead of the league's season " + std::to_string(state.season);
  }
  // Prepared once and run again for each game. A known id is skipped without an error, so the same
  // game may come in several packets.
  Ledger::Statement insert(ledger,
                           "INSERT INTO games(id, season, board, node, played, score, room, rooms, escaped, name, "
                           "packet, merged) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
                           "ON CONFLICT(id) DO NOTHING");
  Ledger::Statement existing(ledger,
                             "SELECT season, board, node, played, score, room, rooms, escaped, name FROM games WHERE "
                             "id = ?1");
  const int64_t now = NowSeconds();
  int conflicts = 0;
  for (const LeagueGame& g : packet.games) {
    // A statement that has been stepped must be reset before it can take new values.
    insert.Reset();
    insert.Bind(1, g.id).Bind(2, packet.season).Bind(3, g.board).Bind(4, g.node).Bind(5, g.played).Bind(6, g.score);
    // The name is bound as a blob, so its bytes are stored as they came.
    insert.Bind(7, g.room).Bind(8, g.rooms).Bind(9, g.escaped ? 1 : 0).BindBlob(10, g.name).Bind(11, packet.serial);
    insert.Bind(12, now);
    insert.Step();
    if (!insert.Ok()) return "the ledger refused it: " + ledger.Error();
    // One changed row means the game was new; a skipped duplicate changes none and goes on to the
    // comparison.
    if (sqlite3_changes(ledger.Handle()) == 1) {
      ++added;
      continue;
    }
    existing.Reset();
    existing.Bind(1, g.id);
    // A game sent again with the same values passes silently. One that differs in any field is
    // logged and the first version stays, but the packet is not refused for it.
    if (existing.Step() &&
        (existing.Int(0) != packet.season || existing.Text(1) != g.board || existing.Int(2) != g.node ||
         existing.Int(3) != g.played || existing.Int(4) != g.score || existing.Int(5) != g.room ||
         existing.Int(6) != g.rooms || (existing.Int(7) != 0) != g.escaped || existing.Text(8) != g.name)) {
      ++conflicts;
      LogLine(hub.Log(), "conflict: game " + g.id + " of " + board + " differs from the one merged before; kept the first",
              true);
    }
  }
  // This row is what Merge looks up to recognize the packet when it arrives again.
  Ledger::Statement record(ledger,
                           "INSERT INTO packets(sha256, board, serial, season, games, received) VALUES(?1, ?2, ?3, ?4, "
                           "?5, ?6)");
  record.Bind(1, sha).Bind(2, board).Bind(3, packet.serial).Bind(4, packet.season);
  // Counts all games in the packet, also those the ledger knew already, so it can exceed what the
  // packet added.
  record.Bind(5, static_cast<int64_t>(packet.games.size())).Bind(6, now);
  record.Step();
  // The games above are already inserted at this point; the reason returned makes Merge roll back
  // to its savepoint and take them out.
  if (!record.Ok()) return "the ledger refused it: " + ledger.Error();
  return std::string();
}

// A fresh, unused name in the quarantine: never one a packet or a peer chose.
std::string QuarantineName(const Hub& hub, const std::string& board, const std::string& sha) {
  // The time comes first, so a listing sorts by arrival, followed by the first 16 of the digest's
  // 64 hex digits.
  return hub.Path("quarantine/" + board + "/" + FileStamp() + "-" + sha.substr(0, 16) + ".lpk");
}

// Places the current revision of the table in the outbox of every member
// that has not been given it yet; older tables of ours there are removed,
// so a member that missed days fetches the newest one alone.
bool Publish(Hub& hub, Ledger& ledger, const HubState& state, std::string& why) {
  // Revision 0 is what InitHub stores: nothing was merged and no season was started, so there is
  // no table to send.
  if (state.revision == 0) return true;
  std::vector<std::string> due;
  {
    // At revision 7 a member at 5 is due and one at 7 is not. The names are collected first, so
    // that the query is finished before the loop updates the same table.
    Ledger::Statement members(ledger, "SELECT board FROM members WHERE published < ?1 ORDER BY board");
    members.Bind(1, state.revision);
    while (members.Step()) due.push_back(members.Text(0));
  }
  if (due.empty()) return true;
  // The body is the same for all members; what differs is the signature line, made with each
  // member's own key.
  const std::string body = TableBody(BuildTable(ledger, state));
  const std::string name = "table-" + std::to_string(state.revision) + ".tbl";
  for (const std::string& board : due) {
    std::string keyHex;
    // A bad key file stops the run here. Members served before it are already marked, and the rest
    // stay due for the next call.
    if (!ReadKeyFile(hub.KeyFile(board), keyHex, why)) return false;
    const std::string outbox = hub.Outbox(board);
    // The new table is in place before the old ones go, so a member that polls in between finds at
    // least one.
    if (!WriteWhole(outbox + "/" + name, body + SignatureLine(HmacHex(keyHex, body)), 0644, why)) return false;
    for (const std::string& old : RegularFiles(outbox)) {
      // With "table-7.tbl" just written, "table-6.tbl" is removed while files of other names stay.
      // The size test keeps size() - 4 from wrapping.
      if (old != name && old.rfind("table-", 0) == 0 && old.size() > 4 && old.compare(old.size() - 4, 4, ".tbl") == 0) {
        ::unlink((outbox + "/" + old).c_str());
      }
    }
    // WriteWhole synced the folder before the removals, so they need a sync of their own.
    SyncFolder(outbox);
    // Marked only after the file is in place: if the run stops in between, the member is still due
    // and gets the same revision again. Both callers have committed by now, so each member's mark
    // stands by itself.
    Ledger::Statement done(ledger, "UPDATE members SET published = ?1 WHERE board = ?2");
    done.Bind(1, state.revision).Bind(2, board);
    done.Step();
    if (!done.Ok()) {
      why = "ledger: " + ledger.Error();
      return false;
    }
  }
  return true;
}

}  // namespace

// Options are checked before anything is created. The folders come next, then the ledger, then the
// configuration files.
int InitHub(const Args& args) {
  const std::string league = args.Option("league");
  const std::string address = args.Option("address");
  const std::string listen = args.Option("listen", "0.0.0.0:24554");
  int zone = 0;
  if (league.empty() || league.size() > 60) return Fail("init-hub needs --league NAME (at most 60 characters)");
  if (!ValidAddress(address, zone)) return Fail("init-hub needs --address ZONE:NET/NODE, the hub's FTN address");
  if (!ValidHostPort(listen)) return Fail("--listen takes HOST:PORT");
  std::string why;
  // The folder has to exist before Absolute can resolve it, hence MakeFolder first.
  std::string dir = args.Option("dir", ".");
  if (!MakeFolder(dir, 0755, why)) return Fail(why);
  dir = Absolute(dir);
  // hub.conf is the last file written below, so its presence marks a hub that was set up to the
  // end.
  if (Exists(dir + "/hub.conf")) return Fail(dir + " holds a hub already");
  for (const char* sub : {"members", "keys", "quarantine", "inbound", "insecure", "temp", "outbound"}) {
    // Only `keys` is closed to other users, since it holds the league keys and session passwords.
    if (!MakeFolder(dir + "/" + sub, std::string(sub) == "keys" ? 0700 : 0755, why)) return Fail(why);
  }
  Ledger ledger;
  if (!ledger.Open(dir + "/ledger.db", true, why)) return Fail(why);
  // One transaction, so a failure half-way leaves no partial set of tables. Other code leans on
  // the keys: games.id for skipping duplicates, packets.sha256 for recognizing a packet, and the
  // default of 0 in members.published for making a new member due.
  if (!ledger.Exec("BEGIN;"
                   "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                   "CREATE TABLE members(board TEXT PRIMARY KEY, address TEXT NOT NULL UNIQUE, added INTEGER NOT "
                   "NULL, published INTEGER NOT NULL DEFAULT 0);"
                   "CREATE TABLE games(id TEXT PRIMARY KEY, season INTEGER NOT NULL, board TEXT NOT NULL, node "
                   "INTEGER NOT NULL, played INTEGER NOT NULL, score INTEGER NOT NULL, room INTEGER NOT NULL, rooms "
                   "INTEGER NOT NULL, escaped INTEGER NOT NULL, name BLOB NOT NULL, packet INTEGER NOT NULL, merged "
                   "INTEGER NOT NULL);"
                   "CREATE INDEX games_by_season ON games(season);"
                   "CREATE TABLE packets(sha256 TEXT PRIMARY KEY, board TEXT NOT NULL, serial INTEGER NOT NULL, "
                   "season INTEGER NOT NULL, games INTEGER NOT NULL, received INTEGER NOT NULL);"
                   "CREATE INDEX packets_by_board ON packets(board, season);"
                   "CREATE TABLE quarantine(sha256 TEXT PRIMARY KEY, board TEXT NOT NULL, file TEXT NOT NULL, "
                   "reason TEXT NOT NULL, at INTEGER NOT NULL);"
                   "COMMIT;",
                   why)) {
    return Fail(why);
  }
  const int64_t now = NowSeconds();
  // Seasons count from 1, but the revision starts at 0, which Publish takes as no table yet.
  if (!ledger.SetMeta("league", league) || !ledger.SetMeta("season", "1") ||
      !ledger.SetMeta("season_start", std::to_string(now)) || !ledger.SetMeta("revision", "0") ||
      !ledger.SetMeta("revision_time", std::to_string(now))) {
    return Fail("ledger: " + ledger.Error());
  }
  // The league's name may hold characters that would break a line of settings, so it is escaped
  // here and unescaped again by ParseSettings.
  const std::string conf = "# The league's hub, written by skarrow-league init-hub.\nleague " +
                           EscapeLeagueWord(league) + "\naddress " + address + "\nlisten " + listen + "\n";
  // binkd.conf includes nodes.conf, so an empty list is written even before the first member.
  // hub.conf comes last, as it is what marks the folder as a hub.
  if (!WriteWhole(dir + "/nodes.conf", "# The league's members, written by skarrow-league add-member.\n", 0600, why) ||
      !WriteWhole(dir + "/binkd.conf", BinkdConfig(dir, address, zone, listen, league + " hub"), 0644, why) ||
      !WriteWhole(dir + "/hub.conf", conf, 0644, why)) {
    return Fail(why);
  }
  std::printf("hub of league \"%s\" made in %s; start its binkd with: binkd -C -q %s/binkd.conf\n", league.c_str(),
              dir.c_str(), dir.c_str());
  return 0;
}

// The order keeps the ledger behind the files: folders, key and password exist before the member's
// row does. Merge reads the key of each listed member and stops if one is missing, so a row
// without its files would block the whole league.
int AddMember(const Args& args) {
  Hub hub;
  Ledger ledger;
  std::string why;
  if (!OpenHub(args, hub, ledger, why)) return Fail(why);
  const std::string board = args.Option("board");
  const std::string address = args.Option("address");
  int zone = 0;
  if (!ValidBoardName(board)) return Fail("add-member needs --board NAME: 1-16 letters, digits, '-' or '_'");
  if (!ValidAddress(address, zone)) return Fail("add-member needs --address ZONE:NET/NODE, the board's FTN address");
  // A relative path is taken from the current folder, not from the hub's, and the default is the
  // board's name with ".kit".
  const std::string kit = Absolute(args.Option("kit", board + ".kit"));
  HubState state;
  if (!ReadHubState(ledger, state, why)) return Fail(why);
  {
    // One query covers both clashes. Two boards with one address would give binkd two node lines
    // for the same node.
    Ledger::Statement known(ledger, "SELECT board FROM members WHERE board = ?1 OR address = ?2");
    known.Bind(1, board).Bind(2, address);
    if (known.Step()) return Fail("the league has a member " + known.Text(0) + " of that name or address already");
  }
  std::string key;
  std::string password;
  // 32 bytes make a key of 64 digits; 12 bytes make a password of 24, the length WriteNodes asks
  // for.
  if (!RandomHex(32, key) || !RandomHex(12, password)) return Fail("no random bytes for a key");
  if (!MakeFolder(hub.Path("members/" + board), 0755, why) || !MakeFolder(hub.Inbox(board), 0755, why) ||
      !MakeFolder(hub.Outbox(board), 0755, why) || !MakeFolder(hub.Path("quarantine/" + board), 0755, why) ||
      !WriteWhole(hub.KeyFile(board), key + "\n", 0600, why) ||
      !WriteWhole(hub.PasswordFile(board), password + "\n", 0600, why)) {
    return Fail(why);
  }
  // The kit carries the key and the session password to the board's sysop:
  // mode 600, never over an existing file.
  const std::string kitText = "# A member's kit of the league: give it to the board's sysop by a safe way\n"
                              "# (scp, a USB stick), run skarrow-league join with it, then delete it.\n"
                              "league " + EscapeLeagueWord(state.league) + "\nboard " + board + "\naddress " + address +
                              "\nhub-address " + hub.settings.Get("address") + "\nhub-host " +
                              args.Option("hub-host", hub.settings.Get("listen")) + "\nseason " +
                              std::to_string(state.season) + "\nseason-start " + FormatUtc(state.seasonStart) +
                              "\npassword " + password + "\nkey " + key + "\n";
  // If the kit's path is taken, the command ends here with no member added. A new run draws a
  // fresh key and password and replaces the files in `keys`.
  if (!CreateNew(kit, kitText, 0600, why)) return Fail(why);
  // `published` keeps its default of 0, so the next Publish hands the new member the current
  // table, if there is one.
  Ledger::Statement add(ledger, "INSERT INTO members(board, address, added) VALUES(?1, ?2, ?3)");
  add.Bind(1, board).Bind(2, address).Bind(3, NowSeconds());
  add.Step();
  if (!add.Ok()) return Fail("ledger: " + ledger.Error());
  // Has to follow the insert, because WriteNodes takes its list from the ledger.
  if (!WriteNodes(hub, ledger, why)) return Fail(why);
  LogLine(hub.Log(), "member " + board + " (" + address + ") added", false);
  std::printf("member %s added; its kit (with its league key: keep it secret) is %s\n", board.c_str(), kit.c_str());
  return 0;
}

// Works in three phases: inside one transaction each member's inbox is judged and the outcome
// noted in `disposals`; after the COMMIT the files are removed or moved; then tables go out. No
// inbox file is touched before the ledger holds its outcome, so a run that fails earlier can
// simply be repeated.
int Merge(const Args& args) {
  Hub hub;
  Ledger ledger;
  std::string why;
  if (!OpenHub(args, hub, ledger, why)) return Fail(why);
  // NewSeason takes the same lock, so the season cannot change while packets are checked against
  // it.
  FolderLock lock(hub.Path("merge.lock"));
  if (!lock.Held()) return Fail("another merge of this hub is running");
  // IMMEDIATE takes the database's write lock now rather than at the first insert, so the state
  // read next cannot be changed by another writer before the COMMIT.
  if (!ledger.Exec("BEGIN IMMEDIATE", why)) return Fail(why);
  HubState state;
  if (!ReadHubState(ledger, state, why)) return Fail(why);
  std::vector<std::pair<std::string, std::string>> members;
  {
    Ledger::Statement list(ledger, "SELECT board, address FROM members ORDER BY board");
    while (list.Step()) members.emplace_back(list.Text(0), list.Text(1));
  }
  std::vector<Disposal> disposals;
  // `added` counts games and `merged` counts packets. A packet whose games were all known raises
  // only the second.
  int added = 0;
  int merged = 0;
  for (const auto& [board, address] : members) {
    std::string keyHex;
    // One member without a usable key stops the merge for all. Nothing is committed, and all
    // inboxes stay as they were.
    if (!ReadKeyFile(hub.KeyFile(board), keyHex, why)) return Fail(why);
    // Only the member's own inbox: binkd writes there for a session that
    // gave this member's password, and for nothing else.
    for (const std::string& name : RegularFiles(hub.Inbox(board))) {
      // Files of other names are left where they are and not logged.
      if (!IsPacketName(name)) continue;
      int error = 0;
      const auto content = ReadFile(hub.Inbox(board) + "/" + name, kPacketLimit, error);
      if (!content) {
        // There is no content to digest, so the name's digest serves for the quarantine file name.
        // Such a file is moved and logged but gets no row in the quarantine table.
        disposals.push_back({board, name, Sha256Hex(name), std::string("unreadable: ") + std::strerror(error)});
        continue;
      }
      // Taken over the content, so a packet sent again under another file name is still
      // recognized.
      const std::string sha = Sha256Hex(*content);
      // What was merged or judged before counts only for the same inbox: a
      // member's genuine packet relayed through another's session fails
      // there, and must neither taint the genuine one nor vanish unlogged.
      Ledger::Statement seen(ledger, "SELECT 1 FROM packets WHERE sha256 = ?1 AND board = ?2");
      seen.Bind(1, sha).Bind(2, board);
      if (seen.Step()) {
        // The empty reason means the file is removed without being counted, so a repeated packet
        // does not cause a new revision.
        disposals.push_back({board, name, sha, ""});
        continue;
      }
      Ledger::Statement judged(ledger, "SELECT reason FROM quarantine WHERE sha256 = ?1 AND board = ?2");
      judged.Bind(1, sha).Bind(2, board);
      std::string reason;
      // The same bytes from the same inbox get their old reason back without another check, even
      // if the season has changed since.
      if (judged.Step()) {
        reason = judged.Text(0);
      } else {
        // A packet is merged whole or not at all: a game the ledger refuses
        // half-way through takes the games before it out again, and the
        // packet goes to the quarantine with nothing of it counted.
        if (!ledger.Exec("SAVEPOINT packet", why)) return Fail(why);
        // MergePacket raises `added` as it goes, and the rollback undoes rows but not a variable.
        const int addedBefore = added;
        reason = MergePacket(hub, ledger, state, board, keyHex, *content, sha, added);
        if (!reason.empty()) {
          // ROLLBACK TO undoes the work but leaves the savepoint open, so the RELEASE below is
          // needed in both cases.
          if (!ledger.Exec("ROLLBACK TO packet", why)) return Fail(why);
          added = addedBefore;
        }
        if (!ledger.Exec("RELEASE packet", why)) return Fail(why);
      }
      if (reason.empty()) {
        ++merged;
      } else {
        // Runs after the savepoint is released, so the rollback of a refused packet does not take
        // this row with it. A digest already listed keeps its first file name, reason and time.
        Ledger::Statement set(ledger,
                              "INSERT INTO quarantine(sha256, board, file, reason, at) VALUES(?1, ?2, ?3, ?4, ?5) "
                              "ON CONFLICT(sha256) DO NOTHING");
        set.Bind(1, sha).Bind(2, board).Bind(3, name).Bind(4, reason).Bind(5, NowSeconds());
        set.Step();
      }
      // Only noted here: removing the file now would lose the packet if the COMMIT failed.
      disposals.push_back({board, name, sha, reason});
    }
  }
  // One step for the whole run: revision 7 becomes 8 whether one packet was merged or five.
  // Without a merged packet the number stays, and nobody is sent the same table twice.
  if (merged > 0 && !NextRevision(ledger, state, NowSeconds())) return Fail("ledger: " + ledger.Error());
  // One transaction: every packet of this merge is in the ledger, or none.
  if (!ledger.Exec("COMMIT", why)) return Fail(why);

  // If the run stops within this loop, the files left over are found by digest in the next merge
  // and disposed of then.
  for (const Disposal& d : disposals) {
    const std::string from = hub.Inbox(d.board) + "/" + d.name;
    if (d.reason.empty()) {
      ::unlink(from.c_str());
      continue;
    }
    const std::string to = QuarantineName(hub, d.board, d.sha);
    if (::rename(from.c_str(), to.c_str()) != 0) ::unlink(from.c_str());
    // The file's name was chosen by the sender, so it is escaped before it reaches the log and the
    // terminal.
    LogLine(hub.Log(),
            "quarantined " + EscapeLeagueWord(d.name) + " from " + d.board + "'s inbox: " + d.reason + " -> " + to,
            true);
  }
  for (const auto& [board, address] : members) SyncFolder(hub.Inbox(board));
  // Called even when nothing was merged, since a new member or one missed by an earlier failure
  // may still be due.
  if (!Publish(hub, ledger, state, why)) return Fail(why);
  if (merged > 0) {
    LogLine(hub.Log(),
            "merged " + std::to_string(merged) + " packets, " + std::to_string(added) + " new games; revision " +
                std::to_string(state.revision),
            false);
  }
  return 0;
}

// Only the number and the start time change: games of earlier seasons stay in the ledger under
// their own season. From the COMMIT on, MergePacket refuses packets of the old season as late, so
// whatever still waits in an inbox should be merged first.
int NewSeason(const Args& args) {
  Hub hub;
  Ledger ledger;
  std::string why;
  if (!OpenHub(args, hub, ledger, why)) return Fail(why);
  FolderLock lock(hub.Path("merge.lock"));
  if (!lock.Held()) return Fail("a merge of this hub is running");
  if (!ledger.Exec("BEGIN IMMEDIATE", why)) return Fail(why);
  HubState state;
  if (!ReadHubState(ledger, state, why)) return Fail(why);
  ++state.season;
  state.seasonStart = NowSeconds();
  // The revision is raised without any merge, which makes every member due. Its time is the
  // season's start, so both come from one reading of the clock.
  if (!ledger.SetMeta("season", std::to_string(state.season)) ||
      !ledger.SetMeta("season_start", std::to_string(state.seasonStart)) ||
      !NextRevision(ledger, state, state.seasonStart)) {
    return Fail("ledger: " + ledger.Error());
  }
  if (!ledger.Exec("COMMIT", why)) return Fail(why);
  // If this fails, the season has begun all the same; the next merge delivers the tables still
  // due.
  if (!Publish(hub, ledger, state, why)) return Fail(why);
  LogLine(hub.Log(), "season " + std::to_string(state.season) + " begins", false);
  std::printf("season %d of league \"%s\" begins; its empty table waits for every member\n", state.season,
              state.league.c_str());
  return 0;
}

// Takes no lock and only reads, so it can run beside a merge, and its figures may then come from
// different moments.
int HubStatus(const Args& args) {
  Hub hub;
  Ledger ledger;
  std::string why;
  if (!OpenHub(args, hub, ledger, why)) return Fail(why);
  HubState state;
  if (!ReadHubState(ledger, state, why)) return Fail(why);
  Ledger::Statement count(ledger, "SELECT COUNT(*) FROM games WHERE season = ?1");
  count.Bind(1, state.season);
  count.Step();
  std::printf("league \"%s\", season %d since %s: %lld games; table revision %lld\n", state.league.c_str(),
              state.season, FormatUtc(state.seasonStart).c_str(), static_cast<long long>(count.Int(0)),
              static_cast<long long>(state.revision));
  std::printf("%-16s %-14s %-20s %6s %6s %7s %9s %5s\n", "board", "address", "last packet", "packet", "games",
              "waiting", "table out", "quar.");
  Ledger::Statement members(ledger, "SELECT board, address FROM members ORDER BY board");
  while (members.Step()) {
    const std::string board = members.Text(0);
    // An aggregate gives one row even if the board sent nothing this season. The two maxima are
    // taken separately and need not belong to the same packet. Games are counted in a subquery of
    // their own, so the number of packets does not multiply them.
    Ledger::Statement last(ledger,
                           "SELECT MAX(received), MAX(serial), (SELECT COUNT(*) FROM games g WHERE g.board = ?1 AND "
                           "g.season = ?2) FROM packets WHERE board = ?1 AND season = ?2");
    last.Bind(1, board).Bind(2, state.season);
    last.Step();
    // Covers all seasons, unlike the packet and game columns.
    Ledger::Statement bad(ledger, "SELECT COUNT(*) FROM quarantine WHERE board = ?1");
    bad.Bind(1, board);
    bad.Step();
    int waiting = 0;
    // Uses the same name test as Merge, so it counts just the files the next merge would look at.
    for (const std::string& name : RegularFiles(hub.Inbox(board))) waiting += IsPacketName(name) ? 1 : 0;
    std::string out = "-";
    for (const std::string& name : RegularFiles(hub.Outbox(board))) {
      // Cuts off "table-" and ".tbl", ten characters together: "table-12.tbl" has 12, so 2 are
      // taken and "12" is shown. A dash means that no table lies in the outbox.
      if (name.rfind("table-", 0) == 0) out = name.substr(6, name.size() - 10);
    }
    const int64_t received = last.Int(0);
    std::printf("%-16s %-14s %-20s %6lld %6lld %7d %9s %5lld\n", board.c_str(), members.Text(1).c_str(),
                received > 0 ? FormatUtc(received).c_str() : "never", static_cast<long long>(last.Int(1)),
                static_cast<long long>(last.Int(2)), waiting, out.c_str(), static_cast<long long>(bad.Int(0)));
  }
  // Lists at most ten, so a flood of refused packets does not bury the table above.
  Ledger::Statement quarantined(ledger, "SELECT at, board, file, reason FROM quarantine ORDER BY at DESC LIMIT 10");
  bool first = true;
  while (quarantined.Step()) {
    // The heading is printed with the first row, so an empty quarantine prints nothing.
    if (first) std::printf("quarantined (newest first):\n");
    first = false;
    // The file name is stored as the sender gave it, so it is escaped here on its way to the
    // terminal.
    std::printf("  %s %s %s: %s\n", FormatUtc(quarantined.Int(0)).c_str(), quarantined.Text(1).c_str(),
                EscapeLeagueWord(quarantined.Text(2)).c_str(), quarantined.Text(3).c_str());
  }
  return 0;
}

}  // namespace skarrow::league

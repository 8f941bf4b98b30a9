// A member board's commands: join, event (the daily event), status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "league/league_format.h"
#include "league/league_screen.h"
#include "league_tool.h"
#include "text/inert_text.h"

namespace skarrow::league {

namespace {

// Ceilings for ReadFile, 256 MiB for a table and 1 GiB for the journal. A larger file reads as
// nothing, so its caller treats it like a missing one.
constexpr std::size_t kTableLimit = 256u << 20;
constexpr std::size_t kJournalLimit = 1u << 30;
constexpr std::size_t kBulletinEntries = 15;

struct Member {
  std::string door;  // the door folder
  MemberSettings settings;
  // Stays empty unless OpenMember was asked for the key.
  std::string keyHex;
  std::string Path(const std::string& name) const { return door + "/league/" + name; }
  std::string Log() const { return Path("league.log"); }
};

// Fills `member` from its door folder. MemberStatus passes withKey as false, so it also works for
// an account that cannot read the key, which Join writes with mode 0600.
bool OpenMember(const Args& args, Member& member, bool withKey, std::string& why) {
  member.door = Absolute(args.Option("door", "."));
  int error = 0;
  const auto text = ReadFile(member.Path("member.conf"), 65536, error);
  if (!text) {
    why = member.Path("member.conf") + ": " + std::strerror(error) +
          " (does this door folder belong to a league? see join)";
    return false;
  }
  if (!ParseMemberSettings(*text, member.settings, why)) {
    why = member.Path("member.conf") + ": " + why;
    return false;
  }
  return !withKey || ReadKeyFile(member.Path("league.key"), member.keyHex, why);
}

// The table the door shows now, if there is one.
bool InstalledTable(const Member& member, LeagueTable& table) {
  // A missing, unreadable or malformed table.dat all count as no table. The file holds only the
  // body, without its signature line; InstallTables compared the signature before writing it.
  int error = 0;
  const auto text = ReadFile(member.Path("table.dat"), kTableLimit, error);
  std::string why;
  return text && ParseTableBody(*text, table, why);
}

// Takes the newest table of the league from the inbox, by the season and
// revision in its head (whatever the file is called: binkd names a second
// file of one name "name.1"), checks its checksum and its signature with the
// board's key, and makes it the door's table with its two bulletin screens.
// Every table file of the inbox is then removed; one that fails a check is
// set aside in league/quarantine with a log line.
bool InstallTables(Member& member, std::string& why) {
  const std::string inbox = member.Path("inbox");
  LeagueTable current;
  const bool haveCurrent = InstalledTable(member, current);
  // Empty for as long as no file has passed every check.
  std::string bestBody;
  LeagueTable best;
  std::vector<std::string> seen;
  for (const std::string& name : RegularFiles(inbox)) {
    if (!IsDeliveredName(name, ".tbl")) continue;
    const std::string path = inbox + "/" + name;
    int error = 0;
    const auto text = ReadFile(path, kTableLimit, error);
    std::string problem;
    SignedText signedText;
    LeagueTable table;
    // The order matters: the signature is compared before the body is parsed, so the parser sees
    // only text signed with this board's key. The league can be compared only after parsing, as
    // its name is in the body.
    if (!text) {
      problem = std::string("unreadable: ") + std::strerror(error);
    } else if (!SplitSigned(*text, signedText, problem)) {
      problem = "damaged: " + problem;
    } else if (!SameHex(HmacHex(member.keyHex, signedText.body), signedText.signatureHex)) {
      problem = "forged or altered: the signature is not one of this board's league key";
    } else if (!ParseTableBody(signedText.body, table, problem)) {
      problem = "malformed: " + problem;
    } else if (table.league != member.settings.league) {
      problem = "of another league";
    }
    if (!problem.empty()) {
      // A name of its own for each: two tables set aside in one second
      // (or by two events in one second) must not overwrite each other.
      std::string to;
      // The empty `to` forces a first round; then n rises until the name is free. If the name
      // ending in "-0.tbl" exists, the next one tried ends in "-1.tbl", or in a later stamp if the
      // second has turned.
      for (int n = 0; to.empty() || Exists(to); ++n) {
        to = member.Path("quarantine/" + FileStamp() + "-" + std::to_string(n) + ".tbl");
      }
      // If the file cannot be moved it is removed, so that the next event does not find and report
      // it again.
      if (::rename(path.c_str(), to.c_str()) != 0) ::unlink(path.c_str());
      LogLine(member.Log(), "quarantined " + EscapeLeagueWord(name) + " from the inbox: " + problem + " -> " + to, true);
      continue;
    }
    // Older tables are noted too: they are of no more use and leave the inbox with the newest.
    seen.push_back(path);
    // Pairs compare by season first, so season 3 revision 1 beats season 2 revision 90. On a tie
    // the file read first stays.
    if (bestBody.empty() || std::make_pair(table.season, table.revision) > std::make_pair(best.season, best.revision)) {
      best = std::move(table);
      // Copied because signedText ends with this round. table.dat gets these exact bytes, not a
      // table written out anew.
      bestBody = std::string(signedText.body);
    }
  }
  // Only a strictly newer table is installed. With season 2 revision 41 in place, a second copy of
  // revision 41 is just removed, while season 3 revision 1 replaces it.
  if (!bestBody.empty() &&
      (!haveCurrent || std::make_pair(best.season, best.revision) > std::make_pair(current.season, current.revision))) {
    // Names may hold any bytes a player typed. Only this copy for the two bulletins goes through
    // InertText; table.dat keeps the names as the hub signed them.
    LeagueTable shown = best;
    shown.league = InertText(shown.league);
    for (LeagueGame& game : shown.entries) game.name = InertText(game.name);
    if (!WriteWhole(member.Path("table.dat"), bestBody, 0644, why) ||
        !WriteWhole(member.Path("table.txt"), LeagueBulletin(shown, kBulletinEntries, false), 0644, why) ||
        !WriteWhole(member.Path("table.ans"), LeagueBulletin(shown, kBulletinEntries, true), 0644, why)) {
      return false;
    }
    LogLine(member.Log(),
            "table revision " + std::to_string(best.revision) + " of season " + std::to_string(best.season) + " (" +
                std::to_string(best.gameCount) + " games) installed",
            false);
  }
  // Only once the table is in place: a kill before this finds them again.
  for (const std::string& path : seen) ::unlink(path.c_str());
  // Flushes the removals, so that a power cut does not bring the files back.
  SyncFolder(inbox);
  return true;
}

// Without a state file the settings are empty, and Event then reads the serial as 0 and sends
// packet 1.
Settings ReadState(const Member& member) {
  Settings state;
  int error = 0;
  const auto text = ReadFile(member.Path("state"), 65536, error);
  std::string why;
  if (text) ParseSettings(*text, state, why);
  return state;
}

// The file is replaced whole, so a caller passes both values even when one has not changed; Event
// hands the old last-poll back on its first write.
bool WriteState(const Member& member, int64_t serial, const std::string& lastPoll, std::string& why) {
  return WriteWhole(member.Path("state"),
                    "# What the daily event keeps: the last packet's number and the last poll.\nserial " +
                        std::to_string(serial) + "\nlast-poll " + EscapeLeagueWord(lastPoll) + "\n",
                    0644, why);
}

// The games of the journal that count in `season` (played from its start
// on) and that `table` does not hold yet.
std::vector<LeagueGame> UnconfirmedGames(const Member& member, const LeagueTable& table, bool haveTable, int& all) {
  // `all` gets the number of games in the season, confirmed or not, and the result holds those
  // still to be sent. A missing or malformed journal gives 0 and an empty list.
  std::vector<LeagueGame> games;
  int error = 0;
  const auto text = ReadFile(member.Path("games.jnl"), kJournalLimit, error);
  all = 0;
  if (!text) return games;
  JournalContent journal;
  std::string why;
  if (!ParseJournal(*text, journal, why)) return games;
  // Games are matched by id alone. The set spares a walk through the whole table for each game of
  // the journal.
  std::set<std::string> confirmed;
  if (haveTable) {
    for (const LeagueGame& g : table.entries) confirmed.insert(g.id);
  }
  // The table's season start goes before the one from the kit, since a new season reaches the
  // board through its table.
  const int64_t start = haveTable ? table.seasonStart : member.settings.seasonStart;
  for (auto& [number, game] : journal.games) {
    // The start itself counts: with a start of 1000, a game played at 999 is left out and one at
    // 1000 is in.
    if (game.played < start) continue;
    ++all;
    if (confirmed.count(game.id) == 0) games.push_back(game);
  }
  return games;
}

std::string PacketName(const Member& member, int64_t serial) {
  // Board OWL with serial 7 gives "OWL-7.lpk". QueuePacket finds older packets by the same
  // pattern.
  return member.settings.board + "-" + std::to_string(serial) + ".lpk";
}

// Writes the packet under a dot name (binkd never sends those), then renames
// it; older packets of this board still queued are removed, since each packet
// holds every game the hub has not confirmed.
bool QueuePacket(Member& member, int64_t serial, int& games, std::string& name, std::string& why) {
  LeagueTable table;
  const bool haveTable = InstalledTable(member, table);
  LeaguePacket packet;
  packet.league = member.settings.league;
  // Like the season start, the season follows the installed table and falls back to the kit's only
  // before the first table has come.
  packet.season = haveTable ? table.season : member.settings.season;
  packet.board = member.settings.board;
  packet.serial = serial;
  packet.created = NowSeconds();
  int all = 0;
  packet.games = UnconfirmedGames(member, table, haveTable, all);
  games = static_cast<int>(packet.games.size());
  const std::string body = PacketBody(packet);
  const std::string outbox = member.Path("outbox");
  name = PacketName(member, serial);
  // The signature covers exactly the bytes of `body` and is appended after them. The new packet is
  // in place before the loop removes older ones, so a kill in between leaves two packets queued,
  // not none.
  if (!WriteWhole(outbox + "/" + name, body + SignatureLine(HmacHex(member.keyHex, body)), 0644, why)) return false;
  for (const std::string& old : RegularFiles(outbox)) {
    // For board OWL this matches "OWL-6.lpk". Other files in the outbox are left alone.
    const bool ours = old.rfind(member.settings.board + "-", 0) == 0 && old.size() > 4 &&
                      old.compare(old.size() - 4, 4, ".lpk") == 0;
    // Work files of a write that was cut short, such as ".OWL-6.lpk.tmp"; nothing else would clear
    // them away.
    const bool leftover = old.rfind("." + member.settings.board + "-", 0) == 0 && old.find(".tmp") != std::string::npos;
    if (old != name && (ours || leftover)) ::unlink((outbox + "/" + old).c_str());
  }
  SyncFolder(outbox);
  return true;
}

// Runs binkd for one session with the hub. binkd ends with 0 whether the
// session worked or not: whether the packet left the outbox tells.
void RunPoll(const Member& member) {
  // The strings are built before the fork, so the child only has to open, dup2 and exec. With hub
  // 1:2/3 the node reads "1:2/3@skarrow".
  const std::string conf = member.Path("binkd.conf");
  const std::string node = member.settings.hubAddress + "@" + kDomain;
  const std::string binkd = member.settings.binkd.empty() ? "/usr/sbin/binkd" : member.settings.binkd;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Input and output go to /dev/null, so binkd neither waits on a terminal nor writes into the
    // event's own output.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const char* argv[] = {"binkd", "-p", "-q", "-P", node.c_str(), conf.c_str(), nullptr};
    ::execv(binkd.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  // No child was started. The packet is still in the outbox, so Event reports the poll as failed.
  if (pid < 0) return;
  const char* limit = std::getenv("SKARROW_LEAGUE_POLL_TIMEOUT");
  // The variable is in seconds; unset, the limit is 300 * 1000 = 300000 ms, or 15000 rounds of 20
  // ms. With 0, or text that is no number, binkd is killed at the first check that finds it
  // running.
  const int64_t waitMs = (limit != nullptr ? std::atoll(limit) : 300) * 1000;
  for (int64_t waited = 0;; waited += 20) {
    int status = 0;
    // WNOHANG returns at once, with 0 while binkd runs. Once it has ended, this call also reaps
    // it, so no zombie stays.
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    if (waited >= waitMs) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // The kill cannot be caught, so the waiting call just before this returns soon and reaps the
      // child.
      return;
    }
    // `waited` adds up the pauses asked for, not time measured, so the real limit is slightly
    // longer.
    const timespec pause{0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// Trailing line ends are skipped first. In "a\nb\n" the last other character is at 2 and the
// newline before it at 1, so 1 character from 2 is returned, "b". Text without an earlier newline
// is taken from 0.
std::string LastLine(const std::string& path) {
  int error = 0;
  const auto text = ReadFile(path, 64u << 20, error);
  if (!text || text->empty()) return std::string();
  const std::size_t end = text->find_last_not_of("\r\n");
  if (end == std::string::npos) return std::string();
  const std::size_t start = text->rfind('\n', end);
  return text->substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

int Join(const Args& args) {
  const std::string kit = args.Option("kit");
  if (kit.empty()) return Fail("join needs --kit FILE, the member's kit from the hub's sysop");
  std::string why;
  std::string ignored;
  // The kit holds the key: like the key itself, refused if others can read it.
  struct stat st;
  if (::stat(kit.c_str(), &st) != 0) return Fail("cannot read " + kit + ": " + std::strerror(errno));
  // The mask covers group and others: 0640 & 077 is 040 and is refused, 0600 & 077 is 0 and
  // passes.
  if ((st.st_mode & 077) != 0) return Fail(kit + " may be read by others than its owner: chmod 600 it first");
  int error = 0;
  const auto text = ReadFile(kit, 65536, error);
  Settings k;
  if (!text || !ParseSettings(*text, k, why)) return Fail("cannot read the kit " + kit + " " + why);
  MemberSettings settings;
  settings.league = k.Get("league");
  settings.board = k.Get("board");
  settings.address = k.Get("address");
  settings.hubAddress = k.Get("hub-address");
  settings.hubHost = k.Get("hub-host");
  // The path of binkd is this machine's own matter, so it comes from the command line and not from
  // the kit.
  settings.binkd = args.Option("binkd", "/usr/sbin/binkd");
  // A missing or unreadable number becomes 0, which the check for a season below 1 refuses.
  settings.season = std::atoi(k.Get("season").c_str());
  int zone = 0;
  int hubZone = 0;
  const std::string password = k.Get("password");
  const std::string key = k.Get("key");
  // Besides checking, this condition fills in zone, hubZone and settings.seasonStart. Password and
  // key must be lower-case hex of exactly 24 and 64 digits; upper-case digits are refused. It runs
  // before anything is created, so a bad kit leaves the door folder as it was.
  if (settings.league.empty() || !ValidBoardName(settings.board) || !ValidAddress(settings.address, zone) ||
      !ValidAddress(settings.hubAddress, hubZone) || !ValidHostPort(settings.hubHost) || settings.season < 1 ||
      !ParseUtc(k.Get("season-start"), settings.seasonStart) || password.size() != 24 ||
      password.find_first_not_of("0123456789abcdef") != std::string::npos || key.size() != 64 ||
      key.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return Fail(kit + " is not a whole member's kit");
  }
  // Made absolute because the paths go into binkd.conf, which must hold from whatever folder binkd
  // is started.
  const std::string door = Absolute(args.Option("door", "."));
  const std::string dir = door + "/league";
  // member.conf marks a board that has joined; a second join would replace its key and settings.
  if (Exists(dir + "/member.conf")) return Fail(door + " belongs to a league already (" + dir + "/member.conf)");
  if (!MakeFolder(dir, 0755, why)) return Fail(why);
  for (const char* sub : {"inbox", "outbox", "inbound", "insecure", "temp", "outbound", "quarantine"}) {
    if (!MakeFolder(dir + "/" + sub, 0755, why)) return Fail(why);
  }
  const std::string listen = args.Option("listen");
  if (!listen.empty() && !ValidHostPort(listen)) return Fail("--listen takes HOST:PORT");
  std::string conf = "# binkd of this board for its league, written by skarrow-league join.\n"
                     "# It holds the session password: keep it mode 600.\n";
  conf += std::string("domain ") + kDomain + " " + dir + "/outbound " + std::to_string(zone) + "\n";
  conf += "address " + settings.address + "@" + kDomain + "\n";
  conf += "sysname \"" + settings.board + "\"\nsysop \"sysop\"\nlocation \"-\"\nnodeinfo TCP,BINKP\n";
  if (!listen.empty()) {
    // Split at the last colon: "host:4000" gives iport 4000 and bindaddr host.
    conf += "iport " + listen.substr(listen.rfind(':') + 1) + "\nbindaddr " + listen.substr(0, listen.rfind(':')) + "\n";
  }
  conf += "log " + dir + "/binkd.log\nloglevel 4\nconlog 0\n";
  conf += "inbound " + dir + "/inbound\ninbound-nonsecure " + dir + "/insecure\ntemp-inbound " + dir + "/temp\n";
  conf += "kill-old-bsy 10m\nkill-dup-partial-files\n";
  // The two folders at the end belong to the hub's node: binkd sends what lies in outbox and puts
  // the hub's files into inbox. QueuePacket and InstallTables work on these same two.
  conf += "node " + settings.hubAddress + "@" + kDomain + " " + settings.hubHost + " " + password + " - " + dir +
          "/outbox " + dir + "/inbox\n";
  // member.conf comes last, so a join that fails at an earlier file is not taken for a finished
  // one. The first two files hold the password and the key and get mode 0600; member.conf holds
  // neither.
  if (!WriteWhole(dir + "/binkd.conf", conf, 0600, why) || !WriteWhole(dir + "/league.key", key + "\n", 0600, why) ||
      !WriteWhole(dir + "/member.conf", MemberSettingsText(settings), 0644, why)) {
    return Fail(why);
  }
  std::printf("%s joined league \"%s\" as board %s; run the daily event: skarrow-league event --door %s\n",
              door.c_str(), settings.league.c_str(), settings.board.c_str(), door.c_str());
  return 0;
}

// Installing comes before packing, so the packet leaves out games the newest table confirms and
// carries its season. Status 0 means sent, or queued with --no-poll; 2 means the poll failed with
// the packet still queued; 1 is any other failure.
int Event(const Args& args) {
  Member member;
  std::string why;
  if (!OpenMember(args, member, true, why)) return Fail(why);
  // Held until the function returns, through the poll as well. Two events at once could read the
  // same serial and send two different packets under one number.
  FolderLock lock(member.Path("event.lock"));
  if (!lock.Held()) return Fail("another daily event of this board is running");
  if (!InstallTables(member, why)) return Fail(why);
  const Settings state = ReadState(member);
  // A stored 41 gives 42; with no state the empty text reads as 0 and gives 1.
  const int64_t serial = std::atoll(state.Get("serial").c_str()) + 1;
  // The number is taken before the packet is written: a kill in between
  // leaves a number unused, never one used twice.
  if (!WriteState(member, serial, state.Get("last-poll"), why)) return Fail(why);
  int games = 0;
  std::string name;
  if (!QueuePacket(member, serial, games, name, why)) return Fail(why);
  // The packet stays in the outbox for a later session, and last-poll keeps its old value because
  // no poll took place.
  if (args.Has("no-poll")) {
    LogLine(member.Log(), "packet " + std::to_string(serial) + " (" + std::to_string(games) + " games) queued", false);
    return 0;
  }
  RunPoll(member);
  const bool sent = !Exists(member.Path("outbox/" + name));
  const std::string when = FormatUtc(NowSeconds());
  // The serial is the one already stored; only last-poll changes, to the time with "ok" or
  // "failed" behind it.
  if (!WriteState(member, serial, when + (sent ? " ok" : " failed"), why)) return Fail(why);
  if (!sent) {
    LogLine(member.Log(),
            "poll of the hub failed: packet " + std::to_string(serial) + " (" + std::to_string(games) +
                " games) stays queued for the next poll; binkd's log: " + LastLine(member.Path("binkd.log")),
            true);
  } else {
    LogLine(member.Log(), "packet " + std::to_string(serial) + " (" + std::to_string(games) + " games) sent", false);
  }
  // The session may have brought a table, which is installed now and not a day later. This also
  // runs after a failed poll, since a session can deliver files before it breaks off.
  if (!InstallTables(member, why)) return Fail(why);
  return sent ? 0 : 2;
}

// Only reads, and takes no lock, so it can run beside an event: the files it parses are replaced
// by rename and are whole at any moment. What it prints may mix the state before and after a step
// of that event.
int MemberStatus(const Args& args) {
  Member member;
  std::string why;
  if (!OpenMember(args, member, false, why)) return Fail(why);
  LeagueTable table;
  const bool haveTable = InstalledTable(member, table);
  int all = 0;
  const std::vector<LeagueGame> waiting = UnconfirmedGames(member, table, haveTable, all);
  const Settings state = ReadState(member);
  std::printf("board %s of league \"%s\", hub %s at %s\n", member.settings.board.c_str(),
              member.settings.league.c_str(), member.settings.hubAddress.c_str(), member.settings.hubHost.c_str());
  if (haveTable) {
    std::printf("table: season %d, revision %lld of %s, %lld games; packet %lld of this board confirmed\n",
                table.season, static_cast<long long>(table.revision), FormatUtc(table.published).c_str(),
                static_cast<long long>(table.gameCount),
                static_cast<long long>(ConfirmedPacket(table, member.settings.board)));
  } else {
    std::printf("table: none has come from the hub yet\n");
  }
  std::printf("games of this board in the season: %d, not yet confirmed by the hub: %zu\n", all, waiting.size());
  std::string queued;
  for (const std::string& name : RegularFiles(member.Path("outbox"))) {
    // Dot names are work files that binkd does not send, so they are not shown as waiting.
    if (name[0] != '.') queued += " " + name;
  }
  std::printf("waiting in the outbox:%s\n", queued.empty() ? " nothing" : queued.c_str());
  const std::string lastPoll = state.Get("last-poll");
  std::printf("last poll: %s\n", lastPoll.empty() ? "never" : lastPoll.c_str());
  const std::size_t quarantined = RegularFiles(member.Path("quarantine")).size();
  std::printf("quarantined tables: %zu\n", quarantined);
  return 0;
}

}  // namespace skarrow::league

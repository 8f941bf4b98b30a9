#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skarrow {

// The league's files are plain text, one record a line, LF line ends, so a
// sysop can read every one of them with `less`:
//  - the door's journal of finished games (`league/games.jnl`), each line
//    with a checksum of its own, so a line cut short by a crash is known;
//  - a member's score packet to the hub, and the hub's league table to the
//    members, each with a format version, a checksum over its lines and a
//    signature with the member's league key (the key and the signature are
//    the sysop's tool's business; these functions only place the line).
// Nothing here touches a file: the functions turn records into text and
// text into records, and say in plain words why a text is refused.

inline constexpr int kLeagueFormatVersion = 1;
// The longest line any of the league's files may hold; a longer one is refused.
inline constexpr std::size_t kLeagueLineLimit = 1024;
// A board's name: 1-16 letters, digits, '-' or '_', so it can appear in a
// file name of its own folder and in a game id without any escaping.
inline constexpr std::size_t kBoardNameLimit = 16;
// A league's name and a player's name, escaped, at most this long.
inline constexpr std::size_t kLeagueTextLimit = 120;

// One finished game as the league knows it.
struct LeagueGame {
  std::string id;       // <board>.<journal epoch>.<number>, unique in the league
  std::string board;
  int node = 0;
  int64_t played = 0;   // when it ended, seconds since 1970 (UTC)
  uint16_t score = 0;
  int room = 0;         // the room it ended in, 0 for an escape
  int rooms = 0;        // the highest room it reached
  bool escaped = false;
  std::string name;     // the player's name, any bytes
  bool operator==(const LeagueGame&) const = default;
};

// CRC-32 (the one of zip and PNG) of `bytes`.
uint32_t LeagueCrc32(std::string_view bytes);

// A text field as one word: bytes below 33, '%', and 127 and above become
// %XX (upper-case hex), so any name fits in a line and comes back byte for
// byte. Unescape is false for a '%' not followed by two hex digits.
std::string EscapeLeagueWord(std::string_view text);
bool UnescapeLeagueWord(std::string_view word, std::string& text);

bool ValidBoardName(std::string_view board);

// "2027-01-03T19:53:10Z" for the seconds since 1970, and back (false for any
// other form).
std::string FormatUtc(int64_t seconds);
bool ParseUtc(std::string_view text, int64_t& seconds);

// The fields of a game, as one line's words without a line end:
// "<id> <board> <node> <played> <score> <room> <rooms> <escaped|lost> <name>".
std::string GameFields(const LeagueGame& game);
// Reads the words GameFields writes; the id must begin with "<board>.".
bool ParseGameFields(std::string_view text, LeagueGame& game, std::string& why);

// ---- the door's journal ----
// The first line names the board and the journal's epoch (the second it was
// begun, so a journal begun anew never repeats an id); every later line is a
// game. Each line ends in " *<crc-32 of the line before it, 8 hex digits>".
struct JournalHead {
  std::string board;
  int64_t epoch = 0;
};
std::string JournalHeadLine(const JournalHead& head);
// "game <number> <fields> *<crc>\n"
std::string JournalGameLine(int64_t number, const LeagueGame& game);
// What a journal holds: its head, and the games of its whole lines in order
// with their numbers. Lines whose checksum fails (a tail torn by a crash)
// are counted and skipped. False when the head itself is not whole.
struct JournalContent {
  JournalHead head;
  std::vector<std::pair<int64_t, LeagueGame>> games;
  int64_t lastNumber = 0;
  int damagedLines = 0;
  bool endsWithLineFeed = true;
};
bool ParseJournal(std::string_view text, JournalContent& journal, std::string& why);
// Reads one game line of the journal that `head` begins (`line` without its
// line feed): false when its checksum fails or it is not a game of that
// journal, a line ParseJournal counts as damaged.
bool ParseJournalGameLine(const JournalHead& head, std::string_view line, int64_t& number, LeagueGame& game);
// The id of game `number` of a journal.
std::string JournalGameId(const JournalHead& head, int64_t number);

// ---- the signed files ----
// A packet or a table ends with "checksum crc32 <8 hex>\n" (over every byte
// before that line) and "signature hmac-sha256 <64 hex>\n" (over every byte
// before the signature line, the checksum line included).
struct SignedText {
  std::string_view body;       // what the signature covers
  std::string signatureHex;    // as written, lower-case hex
};
// Appends the checksum line to `text`.
void AppendChecksum(std::string& text);
std::string SignatureLine(std::string_view signatureHex);
// Splits a whole file into its signed body and the signature, and checks the
// checksum. False, with the reason, when either line is missing or malformed
// or the checksum is wrong.
bool SplitSigned(std::string_view text, SignedText& signedText, std::string& why);

// ---- a member's score packet ----
struct LeaguePacket {
  std::string league;
  int season = 0;
  std::string board;
  int64_t serial = 0;   // the member's packet number, rising
  int64_t created = 0;
  std::vector<LeagueGame> games;
};
// Every line of the packet up to and including the checksum line.
std::string PacketBody(const LeaguePacket& packet);
// Reads a packet's body (SplitSigned gives it). Every game must be of the
// packet's board.
bool ParsePacketBody(std::string_view body, LeaguePacket& packet, std::string& why);

// ---- the hub's league table ----
struct LeagueTable {
  std::string league;
  int season = 0;
  int64_t seasonStart = 0;  // games played from then on count in this season
  int64_t revision = 0;
  int64_t published = 0;
  std::vector<std::pair<std::string, int64_t>> confirmed;  // board, highest packet merged
  int64_t gameCount = 0;
  std::vector<LeagueGame> entries;  // best first
};
// The table's order: score (best first), then the older game, then board,
// then name, then id, so the same games always give the same table.
bool LeagueOrderBefore(const LeagueGame& a, const LeagueGame& b);
void SortLeagueGames(std::vector<LeagueGame>& games);
std::string TableBody(const LeagueTable& table);
// Reads a table's body. With `entryLimit` (a display that needs the top of
// the table only) the reading stops after that many entries, and the counts
// are not checked against the entries; `body` may then be the file's first
// part alone.
bool ParseTableBody(std::string_view body, LeagueTable& table, std::string& why,
                    std::size_t entryLimit = SIZE_MAX);
// The highest packet of `board` that the table says was merged, 0 for none.
int64_t ConfirmedPacket(const LeagueTable& table, std::string_view board);

// ---- a member's settings (league/member.conf in the door folder) ----
// "<key> <value>" lines, '#' starts a comment line; written by the sysop's
// tool when the board joins, read by the door (which needs the board's name)
// and by the tool. The league key is not among them: it is a file of its own
// that only the tool reads.
struct MemberSettings {
  std::string league;
  std::string board;
  std::string address;     // the board's FTN address in the league, 1:1/2
  std::string hubAddress;  // the hub's, 1:1/1
  std::string hubHost;     // where the hub's binkd listens, host:port
  std::string binkd;       // the binkd program the daily event runs
  int season = 1;          // the season when the board joined
  int64_t seasonStart = 0;
};
std::string MemberSettingsText(const MemberSettings& settings);
bool ParseMemberSettings(std::string_view text, MemberSettings& settings, std::string& why);

}  // namespace skarrow

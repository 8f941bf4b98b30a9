/*
 * Turns league data into text and back: a board's journal, the packets and tables that pass
 * between boards, and a door folder's settings. Journal lines each carry their own CRC, so one
 * damaged line costs only itself. Packets and tables are one block with a checksum line and then a
 * signature line at the end; SplitSigned must run first, because it compares the checksum, while
 * ParsePacketBody and ParseTableBody only look for its line. The signature is checked here for its
 * form alone, so verifying it is left to the caller. Writers and readers of a format share one
 * fixed order of lines and must change together.
 */
#include "league/league_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <tuple>

namespace skarrow {

namespace {

constexpr std::string_view kJournalMagic = "skarrow-league-journal";
constexpr std::string_view kPacketMagic = "SKARROW-LEAGUE PACKET";
constexpr std::string_view kTableMagic = "SKARROW-LEAGUE TABLE";
// This word and the next end in a space, so that what follows them in the line is the bare hex
// digits.
constexpr std::string_view kChecksumWord = "checksum crc32 ";
constexpr std::string_view kSignatureWord = "signature hmac-sha256 ";
// More games than any season of any league holds: a bound on what a
// damaged or hostile file can make a reader keep.
constexpr int64_t kGameLimit = 10'000'000;

// Each entry is the CRC step for one byte value: eight shifts to the right, with the polynomial
// mixed in whenever a 1 bit falls out. For n = 128 the bit reaches the bottom after seven shifts,
// and the eighth gives 0xEDB88320 itself.
constexpr std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Made once, when the program is compiled: every line of a journal and of
// a packet is checked with it.
constexpr std::array<uint32_t, 256> kCrcTable = CrcTable();

// Pads with zeros to eight lower-case digits (26 gives "0000001a"), plus the closing zero in the
// buffer. CheckedLine and SplitSigned rely on this fixed width and case, as they compare checksums
// as text.
std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Takes both cases, so an escape may be read as %2f or %2F although EscapeLeagueWord writes
// capitals. -1 means no hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Capitals are refused on purpose of form: a checksum is compared with the text from Hex8, which
// has none.
bool LowerHex(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Splits at single spaces; an empty word (two spaces, a space at an end) is
// kept as such, so the reader refuses it.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line and live only as long as its text. "a  b" gives "a", "" and
  // "b"; an empty line gives one empty word, so the result always has at least one entry.
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    words.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

// A decimal number without sign or leading zeros (0 itself allowed), within
// [low, high].
bool ParseNumber(std::string_view word, int64_t low, int64_t high, int64_t& value) {
  // Eighteen digits at most keep n below 10^18, so the sum cannot overflow 64 bits before the
  // range is checked. Callers that allow up to a quarter of the int64_t maximum, a 19-digit
  // number, are in effect held by this length. A sign is refused as a non-digit, and value stays
  // untouched on failure.
  if (word.empty() || word.size() > 18 || (word.size() > 1 && word[0] == '0')) return false;
  int64_t n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  value = n;
  return true;
}

// The cast to T is not checked, so the caller must pass a range that fits T.
template <typename T>
bool ParseSmall(std::string_view word, int64_t low, int64_t high, T& value) {
  int64_t n = 0;
  if (!ParseNumber(word, low, high, n)) return false;
  value = static_cast<T>(n);
  return true;
}

// Reads the text line by line: each line without its line feed; the last
// line must end with one.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // An unfinished last line is still handed out, and Unended() then turns true; it is up to the
  // caller to refuse it. "a\nb" gives "a", then "b" with Unended() true; "a\n" gives "a" and then
  // false, without an empty line after it.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) {
      line = text_.substr(pos_);
      pos_ = text_.size();
      unended_ = true;
      return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }
  bool Unended() const { return unended_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool unended_ = false;
};

// "<key> <value>" with exactly that key.
bool KeyValue(std::string_view line, std::string_view key, std::string_view& value) {
  // The length test comes first, so that line[key.size()] is inside the line; it also refuses an
  // empty value. The space after the key keeps "season" from matching a "season-start" line.
  if (line.size() <= key.size() + 1 || line.compare(0, key.size(), key) != 0 || line[key.size()] != ' ') return false;
  value = line.substr(key.size() + 1);
  return true;
}

// The line of `key`, in order, taken from `lines`.
bool NextKey(Lines& lines, std::string_view key, std::string_view& value, std::string& why) {
  std::string_view line;
  // A line without its line feed counts as missing, since a cut value can still look whole:
  // "season 12" cut by one character reads as season 1.
  if (!lines.Next(line) || lines.Unended()) {
    why = "the \"" + std::string(key) + "\" line is missing";
    return false;
  }
  if (line.size() > kLeagueLineLimit || !KeyValue(line, key, value)) {
    // The found text is cut to 60 characters and escaped, so control bytes from a file cannot
    // reach the message.
    why = "\"" + std::string(key) + "\" expected, found \"" + EscapeLeagueWord(line.substr(0, 60)) + "\"";
    return false;
  }
  return true;
}

bool NextNumber(Lines& lines, std::string_view key, int64_t low, int64_t high, int64_t& value, std::string& why) {
  std::string_view word;
  if (!NextKey(lines, key, word, why)) return false;
  if (!ParseNumber(word, low, high, value)) {
    why = "\"" + std::string(key) + "\" is not a number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  return true;
}

bool NextTime(Lines& lines, std::string_view key, int64_t& value, std::string& why) {
  std::string_view word;
  if (!NextKey(lines, key, word, why)) return false;
  if (!ParseUtc(word, value)) {
    why = "\"" + std::string(key) + "\" is not a time such as 2027-01-03T19:53:10Z";
    return false;
  }
  return true;
}

bool NextText(Lines& lines, std::string_view key, std::string& value, std::string& why) {
  std::string_view word;
  if (!NextKey(lines, key, word, why)) return false;
  // The limit counts the escaped form, in which one space already takes three characters ("%20").
  if (word.size() > kLeagueTextLimit || word.find(' ') != std::string_view::npos || !UnescapeLeagueWord(word, value)) {
    why = "\"" + std::string(key) + "\" is not one escaped word";
    return false;
  }
  return true;
}

bool Magic(Lines& lines, std::string_view magic, std::string& why) {
  std::string_view line;
  const std::string expected = std::string(magic) + " " + std::to_string(kLeagueFormatVersion);
  // Two tests give two messages: the first tells a file of another kind, the second below a file
  // of the right kind whose version differs.
  if (!lines.Next(line) || line.compare(0, magic.size(), magic) != 0) {
    why = "not a file of this kind (\"" + std::string(magic) + "\" expected)";
    return false;
  }
  if (line != expected) {
    why = "format \"" + EscapeLeagueWord(line.substr(0, 60)) + "\", this program reads \"" + expected + "\"";
    return false;
  }
  return true;
}

// A line with its checksum: "<content> *<crc>". False when the checksum is
// missing or wrong.
bool CheckedLine(std::string_view line, std::string_view& content) {
  // The tail is ten characters: a space, a star and eight digits. So the space stands at size -
  // 10, the star at size - 9 and the digits from size - 8. The CRC covers only what precedes that
  // space, as WithCrc writes it.
  if (line.size() < 10 || line[line.size() - 10] != ' ' || line[line.size() - 9] != '*') return false;
  content = line.substr(0, line.size() - 10);
  const std::string_view crc = line.substr(line.size() - 8);
  return LowerHex(crc, 8) && Hex8(LeagueCrc32(content)) == crc;
}

std::string WithCrc(const std::string& content) { return content + " *" + Hex8(LeagueCrc32(content)) + "\n"; }

// days since 1970-01-01 from a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day is the last day of its year and January and
  // February belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306
  // and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2 ? 1 : 0;
  // C++ division rounds towards zero; taking off 399 first makes it round down for years before 0,
  // so yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // (153 * month + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for
  // April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out of doe before dividing by 365. The last term keeps the final day of a
  // 400-year era, 146096, in year 399 instead of starting a year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March = 0, so 10 and 11 are January and February, and the year goes up
  // by one for them below. Day 0 gives doy 306, mp 10, and so 1970-01-01.
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

// Starts from all ones and inverts at the end, as the common CRC-32 does; empty input gives 0. Any
// change here makes every stored journal line and packet checksum fail.
uint32_t LeagueCrc32(std::string_view bytes) {
  static_assert(sizeof(uint32_t) == 4);
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The result holds no space, line feed or control byte, so it stays one word in a line split at
// spaces. "A b%" becomes "A%20b%25"; the percent sign must be escaped too, or reading back would
// take it for the start of an escape.
std::string EscapeLeagueWord(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c <= ' ' || c == '%' || c >= 127) {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// text is replaced only when the whole word decodes, so a refused word leaves the caller's value
// as it was.
bool UnescapeLeagueWord(std::string_view word, std::string& text) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c == '%') {
      // Both digits must lie inside the word: "a%4" has i + 2 = 3, equal to its size, and is
      // refused, while "a%41" gives "aA".
      if (i + 2 >= word.size()) return false;
      const int high = HexDigit(word[i + 1]);
      const int low = HexDigit(word[i + 2]);
      if (high < 0 || low < 0) return false;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c <= ' ' || c >= 127) {
      return false;  // an escaped word holds none of these
    } else {
      out += static_cast<char>(c);
    }
  }
  text = std::move(out);
  return true;
}

// No space, so the name goes into a line unescaped; no dot, so the first dot in a game's id ends
// the board name.
bool ValidBoardName(std::string_view board) {
  return !board.empty() && board.size() <= kBoardNameLimit &&
         std::all_of(board.begin(), board.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

std::string FormatUtc(int64_t seconds) {
  // Rounds down for times before 1970, so rest stays within a day: second -1 gives day -1 and rest
  // 86399, that is 1969-12-31T23:59:59Z.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t rest = seconds - days * 86400;
  int64_t y = 0;
  int64_t m = 0;
  int64_t d = 0;
  CivilFromDays(days, y, m, d);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

bool ParseUtc(std::string_view text, int64_t& seconds) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int64_t part[6];
  const std::size_t at[6] = {0, 5, 8, 11, 14, 17};
  const std::size_t len[6] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    int64_t n = 0;
    for (std::size_t k = 0; k < len[i]; ++k) {
      const char c = text[at[i] + k];
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    part[i] = n;
  }
  if (part[0] < 1970 || part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > 31 || part[3] > 23 ||
      part[4] > 59 || part[5] > 59) {
    return false;
  }
  // Written before the last test, so the value means nothing after a false return: 2027-02-30
  // leaves the moment of 2027-03-02 here, and the comparison then fails.
  seconds = DaysFromCivil(part[0], part[1], part[2]) * 86400 + part[3] * 3600 + part[4] * 60 + part[5];
  // A day past the month's end (February 30) comes back as another date.
  return FormatUtc(seconds) == text;
}

// Journal, packet and table lines all use these nine words, and ParseGameFields reads them by
// position, so their order is part of all three formats. Only the name is escaped; the others must
// hold no spaces already.
std::string GameFields(const LeagueGame& game) {
  return game.id + " " + game.board + " " + std::to_string(game.node) + " " + FormatUtc(game.played) + " " +
         std::to_string(game.score) + " " + std::to_string(game.room) + " " + std::to_string(game.rooms) + " " +
         (game.escaped ? "escaped" : "lost") + " " + EscapeLeagueWord(game.name);
}

bool ParseGameFields(std::string_view text, LeagueGame& game, std::string& why) {
  const std::vector<std::string_view> w = Words(text);
  if (w.size() != 9) {
    why = "a game has " + std::to_string(w.size()) + " words, not 9";
    return false;
  }
  LeagueGame g;
  if (!ValidBoardName(w[1])) {
    why = "a game's board is not a board name";
    return false;
  }
  g.board = std::string(w[1]);
  // With board "B1", the id "B1.3.17" passes: the rest, dot included, may hold only dots and
  // digits. The length test asks for at least one character after the dot and keeps the index
  // below in range. Whether the numbers are the right ones is checked only for a journal, in
  // ParseJournalGameLine.
  if (w[0].size() > 64 || w[0].size() <= g.board.size() + 1 || w[0].compare(0, g.board.size(), g.board) != 0 ||
      w[0][g.board.size()] != '.' ||
      !std::all_of(w[0].begin() + static_cast<std::ptrdiff_t>(g.board.size()), w[0].end(),
                   [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
    why = "a game's id is not <board>.<numbers>";
    return false;
  }
  g.id = std::string(w[0]);
  // A node number may be negative (/N-2 is node -2).
  const bool negative = w[2].size() > 1 && w[2][0] == '-';
  // The sign is taken off first, because ParseNumber refuses it, and put back below. The lower
  // bound of 1 for negative numbers refuses "-0", so each node has one spelling.
  if (!ParseSmall(negative ? w[2].substr(1) : w[2], negative ? 1 : 0, 32768, g.node)) {
    why = "a game's node is not a number";
    return false;
  }
  if (negative) g.node = -g.node;
  if (!ParseUtc(w[3], g.played)) {
    why = "a game's time is not a time";
    return false;
  }
  if (!ParseSmall(w[4], 0, 65535, g.score) || !ParseSmall(w[5], 0, 255, g.room) || !ParseSmall(w[6], 0, 255, g.rooms)) {
    why = "a game's score or rooms are not numbers";
    return false;
  }
  if (w[7] == "escaped") {
    g.escaped = true;
  } else if (w[7] != "lost") {
    why = "a game ended neither \"escaped\" nor \"lost\"";
    return false;
  }
  // A game with an empty name ends in the space before it; Words turns that into an empty ninth
  // word, which is accepted here.
  if (w[8].size() > kLeagueTextLimit || !UnescapeLeagueWord(w[8], g.name)) {
    why = "a game's name is not one escaped word";
    return false;
  }
  game = std::move(g);
  return true;
}

std::string JournalHeadLine(const JournalHead& head) {
  return WithCrc(std::string(kJournalMagic) + " " + std::to_string(kLeagueFormatVersion) + " " + head.board + " " +
                 std::to_string(head.epoch));
}

std::string JournalGameLine(int64_t number, const LeagueGame& game) {
  return WithCrc("game " + std::to_string(number) + " " + GameFields(game));
}

// The epoch is part of the id, so games with the same number in journals of different epochs of
// one board stay apart.
std::string JournalGameId(const JournalHead& head, int64_t number) {
  return head.board + "." + std::to_string(head.epoch) + "." + std::to_string(number);
}

// Fails only when the head line is unusable; damaged game lines are counted and skipped. journal
// is cleared at the start, so its old content is gone even after a failure.
bool ParseJournal(std::string_view text, JournalContent& journal, std::string& why) {
  Lines lines(text);
  std::string_view line;
  std::string_view content;
  journal = JournalContent{};
  // False means that a line appended now would run on from the cut one. An empty text counts as
  // ended, though the head test below still refuses it.
  journal.endsWithLineFeed = text.empty() || text.back() == '\n';
  if (!lines.Next(line) || lines.Unended() || !CheckedLine(line, content)) {
    why = "the journal's first line is not whole";
    return false;
  }
  const std::vector<std::string_view> head = Words(content);
  if (head.size() != 4 || head[0] != kJournalMagic || head[1] != std::to_string(kLeagueFormatVersion) ||
      !ValidBoardName(head[2]) || !ParseNumber(head[3], 0, std::numeric_limits<int64_t>::max() / 4, journal.head.epoch)) {
    why = "the journal's first line is not a journal's head of this version";
    return false;
  }
  journal.head.board = std::string(head[2]);
  while (lines.Next(line)) {
    LeagueGame game;
    int64_t number = 0;
    // A last line without its line feed counts as damaged even if its checksum is right.
    if (lines.Unended() || !ParseJournalGameLine(journal.head, line, number, game)) {
      ++journal.damagedLines;
      continue;
    }
    // The highest number, not that of the last line, so lines out of order do not lower it. Lines
    // that repeat a number are all kept in games.
    journal.lastNumber = std::max(journal.lastNumber, number);
    journal.games.emplace_back(number, std::move(game));
  }
  return true;
}

bool ParseJournalGameLine(const JournalHead& head, std::string_view line, int64_t& number, LeagueGame& game) {
  std::string_view content;
  if (!CheckedLine(line, content) || content.compare(0, 5, "game ") != 0) return false;
  const std::size_t space = content.find(' ', 5);
  int64_t n = 0;
  LeagueGame g;
  std::string ignored;
  // The id is built again from the journal's head and the line's number. A line with a good
  // checksum that was copied from another epoch, or given another number, is therefore refused.
  if (space == std::string_view::npos || !ParseNumber(content.substr(5, space - 5), 1, kGameLimit * 100, n) ||
      !ParseGameFields(content.substr(space + 1), g, ignored) || g.id != JournalGameId(head, n) ||
      g.board != head.board) {
    return false;
  }
  number = n;
  game = std::move(g);
  return true;
}

void AppendChecksum(std::string& text) {
  // Covers everything written so far, the last line feed included, so this must come after all
  // other lines. SplitSigned recomputes it over the same bytes.
  const uint32_t crc = LeagueCrc32(text);
  text += std::string(kChecksumWord) + Hex8(crc) + "\n";
}

std::string SignatureLine(std::string_view signatureHex) {
  return std::string(kSignatureWord) + std::string(signatureHex) + "\n";
}

bool SplitSigned(std::string_view text, SignedText& signedText, std::string& why) {
  if (text.empty() || text.back() != '\n') {
    why = "the file does not end with a whole line (cut short?)";
    return false;
  }
  // Works from the end backwards: size - 2 steps over the closing line feed, so the search finds
  // the one before the last line. In "a\nb\n" it starts at 2 and finds 1, so the last line begins
  // at 2. Without an earlier line feed the last line is the whole text.
  const std::size_t lastStart = text.rfind('\n', text.size() - 2);
  const std::size_t signatureAt = lastStart == std::string_view::npos ? 0 : lastStart + 1;
  const std::string_view signature = text.substr(signatureAt, text.size() - 1 - signatureAt);
  if (signature.compare(0, kSignatureWord.size(), kSignatureWord) != 0 ||
      !LowerHex(signature.substr(kSignatureWord.size()), 64)) {
    why = "the last line is not a signature";
    return false;
  }
  const std::string_view body = text.substr(0, signatureAt);
  // Also keeps body.size() - 2 below from wrapping round when the signature line stands alone.
  if (body.size() < 2) {
    why = "there is no checksum line";
    return false;
  }
  const std::size_t checksumStart = body.rfind('\n', body.size() - 2);
  const std::size_t checksumAt = checksumStart == std::string_view::npos ? 0 : checksumStart + 1;
  const std::string_view checksum = body.substr(checksumAt, body.size() - 1 - checksumAt);
  if (checksum.compare(0, kChecksumWord.size(), kChecksumWord) != 0 ||
      !LowerHex(checksum.substr(kChecksumWord.size()), 8)) {
    why = "the line before the signature is not a checksum";
    return false;
  }
  if (Hex8(LeagueCrc32(body.substr(0, checksumAt))) != checksum.substr(kChecksumWord.size())) {
    why = "the checksum does not match the content (damaged on the way?)";
    return false;
  }
  // The body keeps its checksum line, which the body parsers expect as their last line.
  signedText.body = body;
  signedText.signatureHex = std::string(signature.substr(kSignatureWord.size()));
  return true;
}

std::string PacketBody(const LeaguePacket& packet) {
  std::string text = std::string(kPacketMagic) + " " + std::to_string(kLeagueFormatVersion) + "\n";
  text += "league " + EscapeLeagueWord(packet.league) + "\n";
  text += "season " + std::to_string(packet.season) + "\n";
  text += "board " + packet.board + "\n";
  text += "packet " + std::to_string(packet.serial) + "\n";
  text += "created " + FormatUtc(packet.created) + "\n";
  text += "games " + std::to_string(packet.games.size()) + "\n";
  for (const LeagueGame& game : packet.games) text += "game " + GameFields(game) + "\n";
  AppendChecksum(text);
  return text;
}

bool ParsePacketBody(std::string_view body, LeaguePacket& packet, std::string& why) {
  Lines lines(body);
  LeaguePacket p;
  int64_t season = 0;
  int64_t count = 0;
  std::string board;
  // The calls run in the order of the lines in the file, and the chain stops at the first failure,
  // which has already set why. Reordering them changes the format that is accepted.
  if (!Magic(lines, kPacketMagic, why) || !NextText(lines, "league", p.league, why) ||
      !NextNumber(lines, "season", 1, 1'000'000, season, why) || !NextText(lines, "board", board, why) ||
      !NextNumber(lines, "packet", 1, std::numeric_limits<int64_t>::max() / 4, p.serial, why) ||
      !NextTime(lines, "created", p.created, why) || !NextNumber(lines, "games", 0, kGameLimit, count, why)) {
    return false;
  }
  if (!ValidBoardName(board)) {
    why = "\"board\" is not a board name";
    return false;
  }
  p.board = board;
  p.season = static_cast<int>(season);
  for (int64_t i = 0; i < count; ++i) {
    std::string_view value;
    if (!NextKey(lines, "game", value, why)) return false;
    LeagueGame game;
    if (!ParseGameFields(value, game, why)) return false;
    if (game.board != p.board) {
      why = "game " + game.id + " is of board " + game.board + ", not of the packet's board";
      return false;
    }
    p.games.push_back(std::move(game));
  }
  std::string_view line;
  // The second Next must find nothing: the checksum has to be the very last line, so games beyond
  // the announced count are refused too.
  if (!lines.Next(line) || line.compare(0, kChecksumWord.size(), kChecksumWord) != 0 || lines.Next(line)) {
    why = "the games are not followed by the checksum alone";
    return false;
  }
  packet = std::move(p);
  return true;
}

bool LeagueOrderBefore(const LeagueGame& a, const LeagueGame& b) {
  // The scores are swapped between the two sides, so the higher score comes first, while the rest
  // ascends: on equal scores the earlier game leads. The id comes last as the final tie-break, so
  // games with different ids sort the same way whatever order they arrived in.
  return std::tie(b.score, a.played, a.board, a.name, a.id) < std::tie(a.score, b.played, b.board, b.name, b.id);
}

void SortLeagueGames(std::vector<LeagueGame>& games) { std::sort(games.begin(), games.end(), LeagueOrderBefore); }

// The entries must already be sorted by SortLeagueGames, because ParseTableBody refuses a table
// out of order. The count written is that of entries; gameCount is not used here.
std::string TableBody(const LeagueTable& table) {
  std::string text = std::string(kTableMagic) + " " + std::to_string(kLeagueFormatVersion) + "\n";
  text += "league " + EscapeLeagueWord(table.league) + "\n";
  text += "season " + std::to_string(table.season) + "\n";
  text += "season-start " + FormatUtc(table.seasonStart) + "\n";
  text += "revision " + std::to_string(table.revision) + "\n";
  text += "published " + FormatUtc(table.published) + "\n";
  text += "members " + std::to_string(table.confirmed.size()) + "\n";
  for (const auto& [board, serial] : table.confirmed) {
    text += "confirmed " + board + " " + std::to_string(serial) + "\n";
  }
  text += "games " + std::to_string(table.entries.size()) + "\n";
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    text += "entry " + std::to_string(i + 1) + " " + GameFields(table.entries[i]) + "\n";
  }
  AppendChecksum(text);
  return text;
}

bool ParseTableBody(std::string_view body, LeagueTable& table, std::string& why, std::size_t entryLimit) {
  Lines lines(body);
  LeagueTable t;
  int64_t season = 0;
  int64_t members = 0;
  if (!Magic(lines, kTableMagic, why) || !NextText(lines, "league", t.league, why) ||
      !NextNumber(lines, "season", 1, 1'000'000, season, why) || !NextTime(lines, "season-start", t.seasonStart, why) ||
      !NextNumber(lines, "revision", 1, std::numeric_limits<int64_t>::max() / 4, t.revision, why) ||
      !NextTime(lines, "published", t.published, why) || !NextNumber(lines, "members", 0, 100'000, members, why)) {
    return false;
  }
  t.season = static_cast<int>(season);
  for (int64_t i = 0; i < members; ++i) {
    std::string_view value;
    if (!NextKey(lines, "confirmed", value, why)) return false;
    const std::vector<std::string_view> w = Words(value);
    int64_t serial = 0;
    if (w.size() != 2 || !ValidBoardName(w[0]) || !ParseNumber(w[1], 0, std::numeric_limits<int64_t>::max() / 4, serial)) {
      why = "a \"confirmed\" line is not <board> <packet>";
      return false;
    }
    t.confirmed.emplace_back(std::string(w[0]), serial);
  }
  if (!NextNumber(lines, "games", 0, kGameLimit, t.gameCount, why)) return false;
  // entryLimit stops the reading early, while gameCount keeps the announced total: with 50 games
  // and a limit of 10, entries holds 10 and gameCount is 50.
  for (int64_t i = 0; i < t.gameCount && t.entries.size() < entryLimit; ++i) {
    std::string_view value;
    if (!NextKey(lines, "entry", value, why)) return false;
    const std::size_t space = value.find(' ');
    int64_t place = 0;
    if (space == std::string_view::npos || !ParseNumber(value.substr(0, space), 1, kGameLimit, place) ||
        place != i + 1) {
      why = "entry " + std::to_string(i + 1) + " is not numbered so";
      return false;
    }
    LeagueGame game;
    if (!ParseGameFields(value.substr(space + 1), game, why)) return false;
    // Compares only with the entry before, which is enough to prove the whole order; equal entries
    // pass.
    if (!t.entries.empty() && LeagueOrderBefore(game, t.entries.back())) {
      why = "entry " + std::to_string(i + 1) + " is out of order";
      return false;
    }
    t.entries.push_back(std::move(game));
  }
  // Looks at the tail only when every announced entry was read. A bad or absent checksum line is
  // refused only for a full read (SIZE_MAX); a limited read accepts a text that stops after its
  // last entry.
  if (t.entries.size() == static_cast<std::size_t>(t.gameCount)) {
    std::string_view line;
    if (!lines.Next(line) || line.compare(0, kChecksumWord.size(), kChecksumWord) != 0 || lines.Next(line)) {
      if (entryLimit == SIZE_MAX) {
        why = "the entries are not followed by the checksum alone";
        return false;
      }
    }
  }
  table = std::move(t);
  return true;
}

// Gives 0 for a board not in the list. Packet numbers start at 1, so 0 stands below all of them; a
// listed board may also have 0.
int64_t ConfirmedPacket(const LeagueTable& table, std::string_view board) {
  for (const auto& [b, serial] : table.confirmed) {
    if (b == board) return serial;
  }
  return 0;
}

std::string MemberSettingsText(const MemberSettings& settings) {
  std::string text =
      "# The league this door folder belongs to, written by skarrow-league join.\n"
      "# The league key is in league.key beside this file.\n";
  text += "league " + EscapeLeagueWord(settings.league) + "\n";
  text += "board " + settings.board + "\n";
  text += "address " + EscapeLeagueWord(settings.address) + "\n";
  text += "hub-address " + EscapeLeagueWord(settings.hubAddress) + "\n";
  text += "hub-host " + EscapeLeagueWord(settings.hubHost) + "\n";
  text += "binkd " + EscapeLeagueWord(settings.binkd) + "\n";
  text += "season " + std::to_string(settings.season) + "\n";
  text += "season-start " + FormatUtc(settings.seasonStart) + "\n";
  return text;
}

// Looser than the other readers: keys may come in any order, comments, blank lines and CR LF ends
// are accepted, and the last line needs no line feed. A repeated key takes its last value, an
// unknown one is refused. settings changes only on success.
bool ParseMemberSettings(std::string_view text, MemberSettings& settings, std::string& why) {
  MemberSettings s;
  bool haveLeague = false;
  bool haveBoard = false;
  Lines lines(text);
  std::string_view line;
  int number = 0;
  while (lines.Next(line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    std::string word;
    // Decoded before the key is known; the text keys use the result, while season and season-start
    // read the raw value and replace ok with their own test. An empty value is valid text, so
    // "address " reads back as an empty address.
    const bool text1 = value.size() <= kLeagueTextLimit && UnescapeLeagueWord(value, word);
    int64_t n = 0;
    bool ok = text1;
    if (key == "league") {
      s.league = word;
      // An empty league name is no error on its line, but the test after the loop then reports the
      // league as not named.
      haveLeague = ok && !word.empty();
    } else if (key == "board") {
      s.board = word;
      haveBoard = ok && ValidBoardName(word);
      ok = haveBoard;
    } else if (key == "address") {
      s.address = word;
    } else if (key == "hub-address") {
      s.hubAddress = word;
    } else if (key == "hub-host") {
      s.hubHost = word;
    } else if (key == "binkd") {
      s.binkd = word;
    } else if (key == "season") {
      ok = ParseNumber(value, 1, 1'000'000, n);
      s.season = static_cast<int>(n);
    } else if (key == "season-start") {
      ok = ParseUtc(value, s.seasonStart);
    } else {
      ok = false;
    }
    if (!ok) {
      why = "line " + std::to_string(number) + " (\"" + EscapeLeagueWord(key) + "\") is not understood";
      return false;
    }
  }
  if (!haveLeague || !haveBoard) {
    why = "the league or the board is not named";
    return false;
  }
  settings = std::move(s);
  return true;
}

}  // namespace skarrow

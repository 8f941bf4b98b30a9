// The league's text formats: the door's journal, a member's packet, the
// hub's table, and how the table is drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "league/league_format.h"
#include "league/league_screen.h"
#include "support/league_games.h"

namespace skarrow {
namespace {

// Checks the league's writers and readers against each other: games are written as journal lines,
// packets or tables, compared with exact text, then parsed back or damaged on purpose. A packet
// passes through two readers, SplitSigned for the checksum and signature line and then
// ParsePacketBody for the fields, so a fault has to be built to reach the reader meant to name it.
// The later tests draw a table as screen rows and a bulletin, round-trip a member's settings and
// feed the manual's printed examples to the same readers. Game times are offsets from this one
// moment, so the expected dates and the sort order follow from it.
constexpr int64_t kJan3 = 1799005990;  // 2027-01-03T19:53:10Z

TEST(LeagueFormat, TimesAndWordsComeBackAsTheyWere) {
  EXPECT_EQ(FormatUtc(kJan3), "2027-01-03T19:53:10Z");
  EXPECT_EQ(FormatUtc(0), "1970-01-01T00:00:00Z");
  // The refused times each break one rule: 2027 has no 29 February though 2028 has, a month needs
  // two digits, the T may not be a space, and a moment before 1970 is not taken.
  struct Case {
    const char* text;
    bool ok;
  } times[] = {{"2027-01-03T19:53:10Z", true}, {"2028-02-29T00:00:00Z", true}, {"2027-02-29T00:00:00Z", false},
               {"2027-1-03T19:53:10Z", false}, {"2027-01-03 19:53:10Z", false}, {"1969-12-31T23:59:59Z", false}};
  for (const Case& c : times) {
    SCOPED_TRACE(c.text);
    int64_t seconds = 0;
    EXPECT_EQ(ParseUtc(c.text, seconds), c.ok);
    if (c.ok) {
      EXPECT_EQ(FormatUtc(seconds), c.text);
    }
  }
  // The fourth word holds a NUL byte, so it is built with its length of 4; from the bare literal
  // the string would end after "a".
  struct Word {
    std::string text;
    const char* escaped;
  } words[] = {{"Jo Bloggs", "Jo%20Bloggs"}, {"100%", "100%25"}, {"M\x81ller", "M%81ller"},
               {std::string("a\0b\n", 4), "a%00b%0A"}, {"", ""}};
  for (const Word& w : words) {
    SCOPED_TRACE(w.escaped);
    EXPECT_EQ(EscapeLeagueWord(w.text), w.escaped);
    std::string back;
    ASSERT_TRUE(UnescapeLeagueWord(w.escaped, back));
    EXPECT_EQ(back, w.text);
  }
  // An escape needs two hex digits after the percent sign, and a raw space or tab is refused
  // because spaces separate the fields of a line.
  for (const char* bad : {"%", "%4", "%G0", "a b", "tab\there"}) {
    SCOPED_TRACE(bad);
    std::string back;
    EXPECT_FALSE(UnescapeLeagueWord(bad, back));
  }
}

TEST(LeagueFormat, AJournalLineIsExactAndATornOneIsSkipped) {
  const JournalHead head{"ACME", 1767225600};
  // The text up to and including the asterisk is 42 characters long, so the 8 checksum characters
  // are taken from the line itself. This fixes the wording and the length, not the checksum's
  // value.
  EXPECT_EQ(JournalHeadLine(head), "skarrow-league-journal 1 ACME 1767225600 *" +
                                       std::string(JournalHeadLine(head)).substr(42, 8) + "\n");
  const LeagueGame game = MakeLeagueGame("ACME", 1, 1230, kJan3, "Jo Bloggs");
  const std::string line = JournalGameLine(1, game);
  // The last 11 characters are a space, an asterisk, 8 checksum characters and the line feed; what
  // stands before them must match exactly.
  EXPECT_EQ(line.substr(0, line.size() - 11),
            "game 1 ACME.1767225600.1 ACME 2 2027-01-03T19:53:10Z 1230 0 7 escaped Jo%20Bloggs");
  EXPECT_EQ(line.substr(line.size() - 11, 2), " *");
  EXPECT_EQ(line.back(), '\n');

  const std::string second = JournalGameLine(2, MakeLeagueGame("ACME", 2, 40, kJan3 + 60, "Ann", false));
  const std::string whole = JournalHeadLine(head) + line + second;
  struct Case {
    const char* what;
    std::string text;
    std::size_t games;
    int damaged;
    bool endsWithLineFeed;
  } cases[] = {
      {"whole", whole, 2, 0, true},
      {"the last line torn", whole.substr(0, whole.size() - 5), 1, 1, false},
      {"torn, then a line on a line of its own", whole.substr(0, whole.size() - 5) + "\n" + JournalGameLine(2, MakeLeagueGame("ACME", 2, 40, kJan3 + 60, "Ann", false)), 2, 1, true},
      {"a byte changed", JournalHeadLine(head) + line.substr(0, 20) + "9" + line.substr(21) + second, 1, 1, true},
      {"a line whose id is not its number's", JournalHeadLine(head) + JournalGameLine(3, game), 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalContent journal;
    std::string why;
    ASSERT_TRUE(ParseJournal(c.text, journal, why)) << why;
    EXPECT_EQ(journal.games.size(), c.games);
    EXPECT_EQ(journal.damagedLines, c.damaged);
    EXPECT_EQ(journal.endsWithLineFeed, c.endsWithLineFeed);
    if (c.damaged == 0 || !c.endsWithLineFeed) {
      EXPECT_EQ(journal.games[0].second, game);
    }
  }
  JournalContent journal;
  std::string why;
  // Twenty characters end inside the 22-character opening word. A damaged head fails the whole
  // journal, whereas a damaged game line is only counted.
  EXPECT_FALSE(ParseJournal(JournalHeadLine(head).substr(0, 20), journal, why));
}

TEST(LeagueFormat, APacketIsExactAndEveryFaultIsNamed) {
  LeaguePacket packet;
  packet.league = "Friday Night";
  packet.season = 3;
  packet.board = "ACME";
  packet.serial = 12;
  packet.created = kJan3;
  packet.games = {MakeLeagueGame("ACME", 1, 1230, kJan3, "Jo Bloggs"),
                  MakeLeagueGame("ACME", 2, 40, kJan3 + 60, "Ann", false)};
  const std::string body = PacketBody(packet);
  const std::string head =
      "SKARROW-LEAGUE PACKET 1\n"
      "league Friday%20Night\n"
      "season 3\n"
      "board ACME\n"
      "packet 12\n"
      "created 2027-01-03T19:53:10Z\n"
      "games 2\n"
      "game ACME.1767225600.1 ACME 2 2027-01-03T19:53:10Z 1230 0 7 escaped Jo%20Bloggs\n"
      "game ACME.1767225600.2 ACME 2 2027-01-03T19:54:10Z 40 3 7 lost Ann\n";
  // A mismatch has to stop the test here, since substr below throws when the body is shorter than
  // the expected head.
  ASSERT_EQ(body.substr(0, head.size()), head);
  EXPECT_EQ(body.substr(head.size(), 15), "checksum crc32 ");
  // The body already ends with its checksum line, and the signature line follows it. SplitSigned
  // hands the 64 hex digits back as text beside the body.
  const std::string file = body + SignatureLine(std::string(64, 'a'));
  SignedText signedText;
  std::string why;
  ASSERT_TRUE(SplitSigned(file, signedText, why)) << why;
  EXPECT_EQ(signedText.body, body);
  EXPECT_EQ(signedText.signatureHex, std::string(64, 'a'));
  LeaguePacket back;
  ASSERT_TRUE(ParsePacketBody(signedText.body, back, why)) << why;
  EXPECT_EQ(back.games, packet.games);
  EXPECT_EQ(back.serial, 12);

  // One game of another board inside ACME's packet. PacketBody writes it without complaint, so it
  // is the reader that must refuse it.
  LeaguePacket foreign = packet;
  foreign.games[1].board = "BETA";
  foreign.games[1].id = "BETA.1.2";
  // These faults must be caught by SplitSigned, before any field is read. Dropping the final line
  // feed counts as cut short, 1230 becomes 9230 under the old checksum, and index 22 is the
  // version digit at the end of the first line.
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"cut short", file.substr(0, file.size() - 1), "cut short"},
      {"a score changed", [&] { std::string t = file; t[t.find("1230")] = '9'; return t; }(), "checksum does not match"},
      {"no signature", body, "not a signature"},
      {"another version", [&] { std::string t = file; t[22] = '2'; return t; }(), "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(SplitSigned(c.text, signedText, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // With only the digit changed, the checksum would fail first, as in the last case above. Cutting
  // the old checksum line and appending a new one lets the text get as far as the version check.
  std::string v2 = body;
  v2[22] = '2';
  v2 = v2.substr(0, v2.rfind("checksum"));
  AppendChecksum(v2);
  EXPECT_FALSE(ParsePacketBody(v2, back, why));
  EXPECT_NE(why.find("this program reads \"SKARROW-LEAGUE PACKET 1\""), std::string::npos) << why;
  EXPECT_FALSE(ParsePacketBody(PacketBody(foreign), back, why));
  EXPECT_NE(why.find("is of board BETA"), std::string::npos) << why;
}

TEST(LeagueFormat, TheTableIsInOneOrderWhateverTheLedgerGaveIt) {
  std::vector<LeagueGame> games = {
      MakeLeagueGame("BETA", 1, 500, kJan3 + 10, "Cy"), MakeLeagueGame("ACME", 1, 500, kJan3, "Zed"),
      MakeLeagueGame("ACME", 2, 900, kJan3 + 99, "Al"), MakeLeagueGame("ACME", 3, 500, kJan3 + 10, "Bo"),
      MakeLeagueGame("BETA", 2, 500, kJan3 + 10, "Ab"),
  };
  // The same games in the opposite order must sort to the same list, which shows that ties are
  // settled by the games themselves and not by their place in the input.
  std::vector<LeagueGame> reversed(games.rbegin(), games.rend());
  SortLeagueGames(games);
  SortLeagueGames(reversed);
  EXPECT_EQ(games, reversed);
  std::vector<std::string> order;
  // Three games tie on 500 points and on time. ACME's Bo comes before BETA's two, and Ab precedes
  // Cy although Ab's game is number 2 and Cy's number 1.
  for (const LeagueGame& g : games) order.push_back(g.board + " " + g.name);
  // Score, then the older game, then board, then name.
  EXPECT_EQ(order, (std::vector<std::string>{"ACME Al", "ACME Zed", "ACME Bo", "BETA Ab", "BETA Cy"}));

  LeagueTable table;
  table.league = "Friday Night";
  table.season = 3;
  table.seasonStart = kJan3 - 86400;
  table.revision = 41;
  table.published = kJan3;
  table.confirmed = {{"ACME", 12}, {"BETA", 0}};
  table.entries = games;
  table.gameCount = 5;
  const std::string body = TableBody(table);
  LeagueTable back;
  std::string why;
  ASSERT_TRUE(ParseTableBody(body, back, why)) << why;
  EXPECT_EQ(back.entries, games);
  EXPECT_EQ(ConfirmedPacket(back, "ACME"), 12);
  // A board the table doesn't list gives 0, the same answer as BETA, which is listed with 0.
  EXPECT_EQ(ConfirmedPacket(back, "GAMMA"), 0);
  LeagueTable top;
  // The last argument limits how many entries are read. The text stops before entry 3, yet it is
  // accepted, and gameCount still gives the 5 of the whole table.
  ASSERT_TRUE(ParseTableBody(body.substr(0, body.find("entry 3 ")), top, why, 2)) << why;
  EXPECT_EQ(top.entries.size(), 2u);
  EXPECT_EQ(top.gameCount, 5);
  // Exchanges what follows "entry 1 " and "entry 2 ", 8 characters each, and leaves the numbers in
  // place. The numbering stays right, so the reader has to compare the games to notice the wrong
  // order.
  std::string swapped = body;
  const std::size_t first = swapped.find("entry 1 ");
  const std::size_t second = swapped.find("entry 2 ");
  const std::size_t third = swapped.find("entry 3 ");
  std::string a = swapped.substr(first + 8, second - first - 8);
  std::string b = swapped.substr(second + 8, third - second - 8);
  swapped = swapped.substr(0, first) + "entry 1 " + b + "entry 2 " + a + swapped.substr(third);
  EXPECT_FALSE(ParseTableBody(swapped, back, why));
  EXPECT_NE(why.find("out of order"), std::string::npos) << why;
}

TEST(LeagueScreen, TheTableIsDrawnInTheFrameOfTheHighScores) {
  LeagueTable table;
  table.league = "Friday Night";
  table.season = 3;
  table.revision = 41;
  table.published = kJan3;
  table.gameCount = 2;
  table.entries = {MakeLeagueGame("ACME", 1, 1230, kJan3, "Jo Bloggs"),
                   MakeLeagueGame("BETA-BBS", 7, 40, kJan3, "A name much longer than twenty", false)};
  // Asking for 3 entries gives 8 rows: three of heading, three of entries with the unused one
  // blank, the closing frame and the revision line. Only the first entry is bold. The long name is
  // cut to 20 characters, and a winner shows 7 where a loser shows the 3 of the room.
  const std::vector<std::string> rows = LeagueScreenRows(table, 3, true);
  const std::vector<std::string> expected = {
      "  (*>------------------------------------------------------------<*)  ",
      "   |            Friday Night - league table, season 3             |   ",
      "  (*>------------------------------------------------------------<*)  ",
      "   |  \x1b[1m 1]  1230 ACME             Jo Bloggs            escaped 7  \x1b[0m |   ",
      "   |   2]    40 BETA-BBS         A name much longer t died in 3   |   ",
      "   |                                                              |   ",
      "  (*>------------------------------------------------------------<*)  ",
      "                  revision 41 of 2027-01-03, 2 games                  ",
  };
  EXPECT_EQ(rows, expected);
  // Width is checked on the plain rows because colour codes add bytes to a row without adding
  // columns.
  for (const std::string& row : LeagueScreenRows(table, 3, false)) {
    SCOPED_TRACE(row);
    EXPECT_EQ(row.size(), 70u);
    EXPECT_EQ(row.find('\x1b'), std::string::npos);
  }
  LeagueTable empty;
  empty.league = "L";
  empty.season = 1;
  // Index 3 is the first entry row, so the message takes the place of the best game and the frame
  // stays as it is.
  EXPECT_EQ(LeagueScreenRows(empty, 1, true)[3], "   |                 No games in this season yet.                 |   ");
  const std::string bulletin = LeagueBulletin(table, 3, false);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // bulletin ends lines with CR LF and indents each row tested here by 4 more spaces.
  EXPECT_EQ(bulletin.rfind("\r\n\r\n\r\n      (*>---", 0), 0u) << bulletin;
  EXPECT_NE(bulletin.find("\r\n       |   2]    40 BETA-BBS "), std::string::npos) << bulletin;
  // The coloured bulletin first resets the attributes, clears the screen and sends the cursor
  // home.
  EXPECT_EQ(LeagueBulletin(table, 3, true).rfind("\x1b[0m\x1b[2J\x1b[H\r\n", 0), 0u);
}

TEST(LeagueFormat, TheMembersSettingsComeBack) {
  MemberSettings s;
  s.league = "Friday Night";
  s.board = "ACME";
  s.address = "1:1/2";
  s.hubAddress = "1:1/1";
  s.hubHost = "127.0.0.1:24554";
  s.binkd = "/usr/sbin/binkd";
  s.season = 3;
  s.seasonStart = kJan3;
  MemberSettings back;
  std::string why;
  ASSERT_TRUE(ParseMemberSettings(MemberSettingsText(s), back, why)) << why;
  EXPECT_EQ(back.board, "ACME");
  EXPECT_EQ(back.league, "Friday Night");
  EXPECT_EQ(back.seasonStart, kJan3);
  EXPECT_FALSE(ParseMemberSettings("league L\nboard ../etc\n", back, why));
  // A board alone is not enough: a text lacking the other settings is refused instead of being
  // filled with defaults.
  EXPECT_FALSE(ParseMemberSettings("board ACME\n", back, why));
}

}  // namespace
}  // namespace skarrow

namespace skarrow {
namespace {

// The examples of the sysop's manual are files the readers take.
std::string ManualExample(const std::string& firstLine) {
  std::ifstream in(std::string(SKARROW_SOURCE_DIR) + "/data/SKARROW.DOC");
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // The heading must match as a whole line after its four-space indent, so a mention of it in
    // running text does not start an example. If it is not found, the result is empty.
    if (line == "    " + firstLine) inside = true;
    if (!inside) continue;
    // Stopping before the signature leaves the body with its checksum line, which is the form
    // PacketBody and TableBody write.
    if (line.rfind("    signature ", 0) == 0) break;
    // Removes the manual's indent. substr throws on a line shorter than 4 characters, so an
    // example may not contain an empty line.
    text += line.substr(4) + "\n";
  }
  return text;
}

TEST(LeagueFormat, TheManualsExamplesAreFilesTheReadersTake) {
  std::string why;
  LeaguePacket packet;
  ASSERT_TRUE(ParsePacketBody(ManualExample("SKARROW-LEAGUE PACKET 1"), packet, why)) << why;
  EXPECT_EQ(packet.games.size(), 2u);
  // Writing the parsed packet again must give the manual's text byte for byte, so a change to the
  // format or its checksum also needs new examples in the manual.
  EXPECT_EQ(PacketBody(packet), ManualExample("SKARROW-LEAGUE PACKET 1"));
  LeagueTable table;
  ASSERT_TRUE(ParseTableBody(ManualExample("SKARROW-LEAGUE TABLE 1"), table, why)) << why;
  EXPECT_EQ(TableBody(table), ManualExample("SKARROW-LEAGUE TABLE 1"));
}

}  // namespace
}  // namespace skarrow

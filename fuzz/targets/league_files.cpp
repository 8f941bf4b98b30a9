// The league's files as another board, a relay or a damaged disk may hand
// them over. The first byte picks the kind: a member's score packet (as the
// hub reads it), the hub's league table (as a member's event reads it, and
// then the door at its title), or the door's journal (read, then written to
// by a finished game). What a reader takes must come back the same through
// its writer, and no name from the files may reach a screen as a control.

#include <string>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "league/league_format.h"
#include "league/league_member.h"
#include "scores/league_scores.h"
#include "scores/scores.h"

SKARROW_FUZZ_TARGET(league_files) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  if (size == 0) return;
  const int kind = data[0] % 3;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string why;
  SignedText signedText;
  const std::string_view body = SplitSigned(text, signedText, why) ? signedText.body : std::string_view(text);
  if (kind == 0) {
    LeaguePacket packet;
    if (ParsePacketBody(body, packet, why)) {
      LeaguePacket again;
      if (!ParsePacketBody(PacketBody(packet), again, why)) FuzzFailure("a packet written from one read: " + why);
      if (again.games != packet.games || again.serial != packet.serial || again.league != packet.league) {
        FuzzFailure("a packet read back otherwise than written");
      }
    }
    return;
  }
  FuzzRun run(400);
  MemberSettings settings;
  settings.league = "Fuzz League";
  settings.board = "FUZZ";
  run.fake.AddFile(kLeagueSettingsFile, MemberSettingsText(settings));
  Door& door = run.door;
  run.CallOnLine("Fuzz Caller", kCmdLine);
  if (kind == 1) {
    LeagueTable table;
    if (ParseTableBody(body, table, why)) {
      LeagueTable again;
      if (!ParseTableBody(TableBody(table), again, why)) FuzzFailure("a table written from one read: " + why);
      if (again.entries != table.entries || again.confirmed != table.confirmed) {
        FuzzFailure("a table read back otherwise than written");
      }
    }
    run.fake.AddFile(kLeagueTableFile, std::string(body));
    run.Run([&] {
      run.fake.FeedKeys(" ");
      ShowLeagueTable(door);
    });
  } else {
    JournalContent before;
    const bool whole = ParseJournal(text, before, why);
    run.fake.AddFile(kLeagueJournalFile, text);
    run.fake.AddFile(kScoreFile, "");
    run.Run([&] {
      door.game.score = static_cast<uint16_t>(size * 97 % 3000);
      door.game.room = 0;
      door.game.highestRoom = 2;
      run.fake.FeedKeys("  ");
      UpdateScores(door);
    });
    JournalContent after;
    const std::string written = run.fake.File(kLeagueJournalFile).value_or("");
    if (whole) {
      if (!ParseJournal(written, after, why)) FuzzFailure("a journal whose head a game broke");
      if (after.games.size() != before.games.size() + 1) FuzzFailure("a game not journalled once");
      if (after.lastNumber != before.lastNumber + 1) FuzzFailure("a game journalled under another number");
      if (written.compare(0, text.size(), text) != 0) FuzzFailure("a journal changed before its end");
    } else if (text.empty()) {
      // An empty journal is begun afresh, as a missing one is: its head,
      // then the game.
      if (!ParseJournal(written, after, why) || after.games.size() != 1) {
        FuzzFailure("an empty journal not begun afresh with its game");
      }
    } else if (written != text) {
      FuzzFailure("a journal with a damaged head written to");
    }
  }
  CheckScreens(run.fake.local, run.fake.remote);
}

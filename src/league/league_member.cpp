#include "league/league_member.h"

#include <algorithm>
#include <memory>

namespace skarrow {

namespace {

// The whole file, or its first `limit` bytes. Missing when there is none.
OpenStatus ReadAll(Platform& platform, const char* name, std::string& text, int& error,
                   std::size_t limit = SIZE_MAX) {
  std::unique_ptr<InputFile> file;
  const OpenStatus status = platform.OpenRead(name, Share::DenyNone, file, error);
  if (status != OpenStatus::Ok) return status;
  text.clear();
  for (int c; text.size() < limit && (c = file->Get()) >= 0;) text += static_cast<char>(c);
  return OpenStatus::Ok;
}

std::string Errno(const char* what, const char* name, int error) {
  return std::string(what) + " " + name + " (error " + std::to_string(error) + ")";
}

}  // namespace

LeagueStatus ReadLeagueSettings(Platform& platform, MemberSettings& settings, std::string& why) {
  std::string text;
  int error = 0;
  const OpenStatus status = ReadAll(platform, kLeagueSettingsFile, text, error, 64 * 1024);
  if (status == OpenStatus::Missing) return LeagueStatus::NoLeague;
  if (status != OpenStatus::Ok) {
    why = Errno("cannot read", kLeagueSettingsFile, error);
    return LeagueStatus::Failed;
  }
  std::string problem;
  if (!ParseMemberSettings(text, settings, problem)) {
    why = std::string(kLeagueSettingsFile) + ": " + problem;
    return LeagueStatus::Failed;
  }
  return LeagueStatus::Ok;
}

LeagueStatus RecordLeagueGame(Platform& platform, const LeagueGame& game, std::string& why) {
  MemberSettings settings;
  const LeagueStatus member = ReadLeagueSettings(platform, settings, why);
  if (member != LeagueStatus::Ok) return member;

  int error = 0;
  // A journal is begun whole, its head line and nothing else, or not at all.
  const JournalHead fresh{settings.board, platform.WallSeconds()};
  if (platform.CreateIfMissing(kLeagueJournalFile, JournalHeadLine(fresh), error) != OpenStatus::Ok) {
    why = Errno("cannot create", kLeagueJournalFile, error);
    return LeagueStatus::Failed;
  }
  // The journal is read a line at a time: a board's years of games cost
  // a node no more memory at the end of a game than a line does.
  std::unique_ptr<InputFile> file;
  if (platform.OpenRead(kLeagueJournalFile, Share::DenyNone, file, error) != OpenStatus::Ok) {
    why = Errno("cannot read", kLeagueJournalFile, error);
    return LeagueStatus::Failed;
  }
  std::string line;
  JournalHead head;
  bool haveHead = false;
  int64_t lastNumber = 0;
  bool endsWithLineFeed = true;
  for (int c = 0; c >= 0;) {
    c = file->Get();
    if (c >= 0) line += static_cast<char>(c);
    if (c >= 0 && c != '\n' && line.size() <= kLeagueLineLimit + 1) continue;
    if (c >= 0 && c != '\n') {
      // A line past any the journal writes: skipped to its end.
      while ((c = file->Get()) >= 0 && c != '\n') {
      }
      endsWithLineFeed = c == '\n';
      line.clear();
      continue;
    }
    if (line.empty()) break;
    endsWithLineFeed = line.back() == '\n';
    if (!haveHead) {
      JournalContent begun;
      std::string problem;
      if (!ParseJournal(line, begun, problem)) {
        why = std::string(kLeagueJournalFile) + ": " + problem;
        return LeagueStatus::Failed;
      }
      head = begun.head;
      haveHead = true;
    } else if (endsWithLineFeed) {
      // A line without its line feed is a tail torn by a crash.
      int64_t number = 0;
      LeagueGame recorded;
      if (ParseJournalGameLine(head, std::string_view(line).substr(0, line.size() - 1), number, recorded)) {
        lastNumber = std::max(lastNumber, number);
      }
    }
    line.clear();
  }
  file.reset();
  if (!haveHead) {
    why = std::string(kLeagueJournalFile) + ": the journal's first line is not whole";
    return LeagueStatus::Failed;
  }
  // The board keeps the name its journal began with: the ids already given
  // out carry it.
  LeagueGame entry = game;
  entry.board = head.board;
  const int64_t number = lastNumber + 1;
  entry.id = JournalGameId(head, number);
  // One write: the line end that a torn line lacks, then the new line.
  std::string record(endsWithLineFeed ? 0 : 1, '\n');
  record.append(JournalGameLine(number, entry));
  if (platform.AppendFile(kLeagueJournalFile, record, error) != OpenStatus::Ok) {
    why = Errno("cannot write", kLeagueJournalFile, error);
    return LeagueStatus::Failed;
  }
  return LeagueStatus::Ok;
}

LeagueStatus ReadLeagueTable(Platform& platform, std::size_t entries, LeagueTable& table, std::string& why) {
  MemberSettings settings;
  const LeagueStatus member = ReadLeagueSettings(platform, settings, why);
  if (member != LeagueStatus::Ok) return member;
  // The head and the first entries are all a display needs: the file is
  // read up to the line after the last entry wanted, never all of a table
  // of a long season.
  std::unique_ptr<InputFile> file;
  int error = 0;
  const OpenStatus status = platform.OpenRead(kLeagueTableFile, Share::DenyNone, file, error);
  std::string text;
  if (status == OpenStatus::Ok) {
    std::size_t entryLines = 0;
    std::size_t lineStart = 0;
    for (int c; entryLines <= entries && (c = file->Get()) >= 0;) {
      text += static_cast<char>(c);
      if (c != '\n') continue;
      if (text.compare(lineStart, 6, "entry ") == 0) ++entryLines;
      lineStart = text.size();
    }
  }
  if (status == OpenStatus::Missing) {
    // Joined, but no table has come yet: an empty one of the season.
    table = LeagueTable{};
    table.league = settings.league;
    table.season = settings.season;
    table.seasonStart = settings.seasonStart;
    return LeagueStatus::Ok;
  }
  if (status != OpenStatus::Ok) {
    why = Errno("cannot read", kLeagueTableFile, error);
    return LeagueStatus::Failed;
  }
  std::string problem;
  if (!ParseTableBody(text, table, problem, entries)) {
    why = std::string(kLeagueTableFile) + ": " + problem;
    return LeagueStatus::Failed;
  }
  return LeagueStatus::Ok;
}

}  // namespace skarrow

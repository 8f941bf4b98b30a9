#include <memory>
#include <string>

#include "core/door.h"
#include "core/event_log.h"
#include "core/planes.h"
#include "core/rules.h"
#include "scores/league_scores.h"
#include "scores/scores.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/number_text.h"
#include "text/text_reader.h"
#include "visit/input.h"
#include "visit/popup.h"

namespace skarrow {

namespace {

constexpr int kFreshEntries = 100;
constexpr const char* kFreshText = "no one whatsoever";
constexpr std::string_view kLocalUser = "local user";

// The file is a DOS text file: every line end is written as CR LF.
void AppendDos(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

std::string FreshList() {
  std::string list;
  for (int i = 0; i < kFreshEntries; ++i) AppendDos(list, "0\nno one whatsoever\n");
  return list;
}

bool IsLocalUser(const std::string& name) {
  return SameWordAnyCase(name, kLocalUser);
}

// Failures other than the lock end the update at once: the sysop sees why in
// the same kind of box as the lock message, and nothing is written.
void ReportFailure(Door& door, const char* what, int error) {
  const std::string message = Format("Error: score file cannot be %s (error %d). Press a key.", what, error);
  LogError(door, "score-file", message);
  PopupBox(door, 2, 12, 0, message);
}

// Opens the list with the exclusive share, creating a missing one. False when
// the update must be given up (the message has been shown).
bool OpenForUpdate(Door& door, std::unique_ptr<InputFile>& file) {
  int attempts = 0;
  bool created = false;
  for (;;) {
    int error = 0;
    OpenStatus status = door.platform.OpenRead(kScoreFile, Share::Exclusive, file, error);
    if (status == OpenStatus::Missing && !created) {
      // Creating the file is not an attempt; another copy creating it at the
      // same moment holds it, and that is one.
      status = door.platform.CreateIfMissing(kScoreFile, FreshList(), error);
      if (status == OpenStatus::Ok) {
        created = true;
        continue;
      }
      if (status == OpenStatus::Failed) {
        ReportFailure(door, "created", error);
        return false;
      }
    }
    switch (status) {
      case OpenStatus::Ok:
        return true;
      case OpenStatus::Held:
        if (++attempts >= kLockTries) {
          constexpr const char* kMessage = "Error: score file has been network-locked for too long. Press a key.";
          LogError(door, "score-file", kMessage);
          PopupBox(door, 2, 12, 0, kMessage);
          return false;
        }
        door.platform.SleepMs(kLockRetryMs);
        break;
      case OpenStatus::Missing:  // gone again right after it was created
      case OpenStatus::Failed:
        ReportFailure(door, "opened", error);
        return false;
    }
  }
}

// The name box of a game played at the sysop's keyboard.
void AskLocalName(Door& door) {
  SendBoth(door, "\x1b[18;15f.---------------------------------------------------.");
  SendBoth(door, "\x1b[19;15f| Your name, for the records:                       |");
  SendBoth(door, "\x1b[20;15f\x60---------------------------------------------------'");
  door.caller.name = InputLine(door, 21, 44, 18);
  Invalidate(door, 14, 17, 66, 19);
  Redraw(door);
}

// The new entry's text. Bytes that would break the file's lines (a drop file
// may hand over any byte in a name) become spaces; the text is cut to the
// line limit so it reads back as written.
std::string NewEntryText(const Door& door) {
  std::string text = door.game.room == 0
                         ? Format("%s who escaped from room %d", door.caller.name.c_str(), door.game.highestRoom)
                         : Format("%s who died in room %d", door.caller.name.c_str(), door.game.room);
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == kCtrlZ) c = ' ';
  }
  if (text.size() > kScoreLineLimit) text.resize(kScoreLineLimit);
  return text;
}

// The list of `file` rebuilt with the finished game before the first entry
// it beats: the first 99 entries read (a file with fewer, damaged or written
// by hand, is read to its end and the missing entries count as those of a
// fresh list), 100 when the game takes position 99. Returns the game's
// position, 0 when it does not enter.
int RebuildList(const Door& door, InputFile& file, std::string& list) {
  TextReader reader(file);
  int written = 0;
  int position = 0;
  while (written < kScoresKept) {
    ScoreEntry entry;
    if (!ReadScoreEntry(reader, entry)) entry = ScoreEntry{0, kFreshText};
    if (position == 0 && door.game.score > entry.score) {
      AppendDos(list, Format("%d\n", static_cast<int16_t>(door.game.score)));
      AppendDos(list, NewEntryText(door) + "\n");
      ++written;
      position = written;
    }
    AppendDos(list, Format("%d\n%s\n", static_cast<int16_t>(entry.score), entry.text.c_str()));
    ++written;
  }
  return position;
}

}  // namespace

bool ReadScoreEntry(TextReader& reader, ScoreEntry& entry) {
  // A long line is cut and the rest of it skipped, so it does not shift the
  // pairs of score and text lines after it.
  std::string line;
  if (!ReadLine(reader, line, kScoreLineLimit, LongLine::CutAndSkip)) return false;
  // The low 16 bits of the number, so "-25536" gives 40000.
  entry.score = ReadNumber<uint16_t>(line, kScoreNumber);
  ReadLine(reader, entry.text, kScoreLineLimit, LongLine::CutAndSkip);  // none left: empty
  if (!entry.text.empty() && entry.text.back() == '\n') entry.text.pop_back();
  return true;
}

int UpdateScores(Door& door) {
  std::unique_ptr<InputFile> file;
  if (!OpenForUpdate(door, file)) return 0;
  std::string list;
  int position = RebuildList(door, *file, list);

  if (position > 0 && IsLocalUser(door.caller.name)) {
    // Nobody types while holding the list: a node whose game ends meanwhile
    // would find it held for as long as the name takes, and lose its game.
    // The lock goes while the name is asked; the game then takes its place
    // in the list as it is by then, or none if better games came in.
    file.reset();
    AskLocalName(door);
    if (!OpenForUpdate(door, file)) return 0;
    list.clear();
    position = RebuildList(door, *file, list);
  }

  // A door folder of a league records every finished game in its journal,
  // on the disk before the new list takes its place and under the same
  // lock: a game the list shows is never missing from the league.
  const std::string leagueProblem = RecordGameForLeague(door);

  // The new list replaces the old one while the lock is still held, so no
  // other node reads or rebuilds the list in between.
  int error = 0;
  bool replaced = door.platform.ReplaceFile(kScoreFile, list, error);
  file.reset();
  if (!leagueProblem.empty()) ReportLeagueFailure(door, leagueProblem);
  if (!replaced) {
    ReportFailure(door, "rewritten", error);
    return 0;
  }
  return position;
}

}  // namespace skarrow

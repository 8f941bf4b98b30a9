#include <memory>
#include <string>

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "scores/scores.h"
#include "terminal/output.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/text_reader.h"
#include "visit/popup.h"

namespace skarrow {

namespace {

constexpr const char* kBorder = "\x1b[%d;5f  (*>------------------------------------------------------------<*)  ";
constexpr const char* kEmptyRow = "\x1b[%d;5f   |                                                              |   ";

// Reads the entry at `position` and shows it at `row`. An entry the file
// does not have (a short or damaged file) is shown as an empty framed row,
// so the frame stays whole. True when the entry was there.
bool ShowEntry(Door& door, TextReader& reader, int position, int row) {
  ScoreEntry entry;
  if (!ReadScoreEntry(reader, entry)) {
    SendBoth(door, Format(kEmptyRow, row));
    return false;
  }
  const unsigned score = entry.score;
  // The file is shared and outlives this program's rules: an entry written by
  // an older copy or by hand may hold any byte, and every later caller sees
  // the table. The text is made inert as it is shown; the file keeps it.
  const std::string text = InertText(entry.text);
  if (position <= 5) {
    const bool best = position == 1;
    SendBoth(door, Format("\x1b[%d;6f  |  %s%2d] %5u by %-46s%s |  ", row, best ? "\x1b[1m" : "", position, score,
                          text.c_str(), best ? "\x1b[0m" : ""));
  } else {
    SendBoth(door, Format("\x1b[%d;6f  |  %2d] %5u by %-46s |  ", row, position, score, text.c_str()));
  }
  return true;
}

void ShowMark(Door& door, int row) { SendBoth(door, Format("\x1b[%d;10f\x1b[5m*\x1b[0m", row)); }

}  // namespace

OpenStatus OpenScoresToShow(Platform& platform, std::unique_ptr<InputFile>& file, int& error) {
  // Every failed open counts, whatever the reason: the table is only for
  // show, and six tries keep the wait bounded.
  for (int attempt = 1;; ++attempt) {
    const OpenStatus status = platform.OpenRead(kScoreFile, Share::DenyWrite, file, error);
    if (status == OpenStatus::Ok || attempt >= kLockTries) return status;
    platform.SleepMs(kLockRetryMs);
  }
}

void ShowHighScores(Door& door, int position) {
  SendBoth(door, "\x1b[4;5f  (*>------------------------------------------------------------<*)  ");
  SendBoth(door, "\x1b[5;5f   |                    Skarrowpit High Scores                    |   ");
  SendBoth(door, "\x1b[6;5f  (*>------------------------------------------------------------<*)  ");

  std::unique_ptr<InputFile> file;
  int error = 0;
  if (OpenScoresToShow(door.platform, file, error) != OpenStatus::Ok) {
    constexpr const char* kMessage = "HS Error: scores file has been network-locked too long. Press a key.";
    LogError(door, "score-file", kMessage, Format(" errno=%d", error));
    PopupBox(door, 5, 12, 0, kMessage);
    return;
  }
  TextReader reader(*file);

  // Only positions 1-99 can be entered; anything else marks nothing.
  const int p = (position >= 1 && position <= kScoresKept) ? position : 0;
  // The mark goes only beside an entry that was there to show.
  bool newShown = false;
  auto show = [&](int n, int row) {
    if (ShowEntry(door, reader, n, row) && n == p) newShown = true;
  };
  for (int n = 1; n <= 5; ++n) show(n, n + 6);
  if (p < 9) {
    for (int n = 6; n <= 10; ++n) show(n, n + 6);
    if (newShown) ShowMark(door, p + 6);
  } else {
    // The window of five entries around the new one. At 98 the list holds
    // 99 entries after the update, so the window is 95-99 with the mark on
    // row 16, as at 99 (96-100); it stays full either way.
    const int first = p <= 97 ? p - 2 : p - 3;
    ScoreEntry skipped;
    for (int n = 6; n < first; ++n) ReadScoreEntry(reader, skipped);
    SendBoth(door, Format(kEmptyRow, 12));
    for (int n = first; n < first + 5; ++n) show(n, 13 + n - first);
    if (newShown) ShowMark(door, 13 + p - first);
  }
  file.reset();
  SendBoth(door, Format(kBorder, p < 9 ? 17 : 18));
}

}  // namespace skarrow

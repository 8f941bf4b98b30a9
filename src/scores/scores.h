#pragma once

#include <cstdint>
#include <string>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace skarrow {

struct Door;
class TextReader;

// The list of the best scores that all nodes share, best first, two lines per
// entry (score, text), CR LF line ends.
inline constexpr const char* kScoreFile = "pedescor.dat";
inline constexpr std::size_t kScoreLineLimit = 79;
inline constexpr int kScoresKept = 99;

struct ScoreEntry {
  uint16_t score = 0;
  std::string text;  // at most 79 characters
};

// Reads one entry: its score line and its text line, each without its line
// feed, a line longer than 79 characters cut there and the rest of it skipped.
// False when the file has ended before the score line; a missing text line
// leaves the text empty.
bool ReadScoreEntry(TextReader& reader, ScoreEntry& entry);
// Enters the finished game into "pedescor.dat". Returns its position 1-99,
// or 0 when it did not enter or the file could not be updated. The list is
// held locked only while it is read and replaced: the name box of the local
// player is shown with the lock let go, and the game then takes its place in
// the list as it is after the name (none when other games pushed it out).
int UpdateScores(Door& door);
// The high-score table with the entry at `position` marked (0: none).
void ShowHighScores(Door& door, int position);
// Opens "pedescor.dat" to read it as the table does: other programs may read
// it but not write it while `file` lives (no update can run meanwhile), and
// every failed open counts as one of six tries two seconds apart. The status
// of the last try: Ok with `file` open, otherwise `error` says why.
OpenStatus OpenScoresToShow(Platform& platform, std::unique_ptr<InputFile>& file, int& error);

}  // namespace skarrow

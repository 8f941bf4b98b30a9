#pragma once

#include <cstdint>
#include <string>

namespace skarrow {

struct Door;
class TextReader;

struct ScoreEntry {
  uint16_t score = 0;
  std::string text;  // at most 79 characters
};

// Reads one line into `line` without its newline. False at the end of the file.
bool ReadScoreLine(TextReader& reader, std::string& line);
// Enters the finished game into "pedescor.dat". Returns its position 1-99,
// or 0 when it did not enter or the file could not be updated.
int UpdateScores(Door& door);
// The high-score table with the entry at `position` marked (0: none).
void ShowHighScores(Door& door, int position);

}  // namespace skarrow

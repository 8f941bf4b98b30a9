#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scores/scores.h"
#include "support/fake_platform.h"
#include "text/string_input.h"
#include "text/text_reader.h"

namespace skarrow {

// The entries of a score file's content, read the way the program reads them.
inline std::vector<ScoreEntry> ParseList(const std::string& content) {
  StringInput in(content);
  TextReader reader(in);
  std::vector<ScoreEntry> list;
  ScoreEntry e;
  while (ReadScoreEntry(reader, e)) list.push_back(e);
  return list;
}

// A score file's content as the program writes it: CR LF line ends.
inline std::string ListText(const std::vector<ScoreEntry>& list) {
  std::string s;
  for (const ScoreEntry& e : list) {
    s += std::to_string(static_cast<int16_t>(e.score)) + "\r\n" + e.text + "\r\n";
  }
  return s;
}

// `count` entries, best first: scores 10 * count down to 10, texts "player N".
inline std::vector<ScoreEntry> Descending(int count) {
  std::vector<ScoreEntry> list;
  for (int i = 1; i <= count; ++i) {
    list.push_back({static_cast<uint16_t>((count + 1 - i) * 10), "player " + std::to_string(i)});
  }
  return list;
}

inline bool operator==(const ScoreEntry& a, const ScoreEntry& b) { return a.score == b.score && a.text == b.text; }

inline void PrintTo(const ScoreEntry& e, std::ostream* os) { *os << e.score << " \"" << e.text << "\""; }

}  // namespace skarrow

// The shared score file as another node, an older copy or a hand edit may
// have left it: shown, updated with a finished game and shown again. The new
// file must hold the old entries in their order with the game's entry placed
// among them, in the file's own form, and read back as written; no name from
// it may reach a screen as a control.

#include <memory>
#include <string>
#include <vector>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "scores/scores.h"
#include "text/string_input.h"
#include "text/text_reader.h"

namespace skarrow::fuzz {
namespace {

// The first `count` entries as the program reads them; a list that ends
// early goes on with the entries of a fresh list.
std::vector<ScoreEntry> Entries(const std::string& bytes, int count) {
  StringInput file(bytes);
  TextReader reader(file);
  std::vector<ScoreEntry> entries;
  for (int i = 0; i < count; ++i) {
    ScoreEntry entry;
    if (!ReadScoreEntry(reader, entry)) entry = ScoreEntry{0, "no one whatsoever"};
    entries.push_back(entry);
  }
  return entries;
}

// The file's form: CR LF lines, two per entry, 99 entries, or 100 right
// after a game took position 99 (the entry it pushed out stays behind it
// until the next update, which keeps only the first 99).
void CheckForm(const std::string& bytes, int position) {
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) FuzzFailure("a score file that does not end in CR LF");
    const std::string_view line(bytes.data() + start, end - start);
    if (line.size() > kScoreLineLimit) FuzzFailure("a score-file line past the limit");
    // A lone CR inside an old entry's text is copied as it was; it ends no line.
    if (line.find_first_of(std::string_view("\n\x1a", 2)) != std::string_view::npos) {
      FuzzFailure("a score-file line with a line feed or Ctrl-Z in it");
    }
    ++lines;
    start = end + 2;
  }
  const std::size_t entries = position == kScoresKept ? kScoresKept + 1 : kScoresKept;
  if (lines != 2 * entries) FuzzFailure("a score file of " + std::to_string(lines) + " lines");
}

}  // namespace
}  // namespace skarrow::fuzz

SKARROW_FUZZ_TARGET(score_file) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string old(reinterpret_cast<const char*>(data), size);
  FuzzRun run(400);
  run.fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  run.fake.AddFile(kScoreFile, old);
  Door& door = run.door;
  run.CallOnLine("Fuzz Caller", kCmdLine);
  run.Run([&] {
    ShowHighScores(door, 0);

    // A game whose score lands somewhere in the list, as the input's length says.
    door.game.score = static_cast<uint16_t>(size * 97 % 3000);
    door.game.room = static_cast<int16_t>(size % 15);
    const int position = UpdateScores(door);
    const std::string updated = run.fake.File(kScoreFile).value_or("");
    CheckForm(updated, position);
    const std::vector<ScoreEntry> before = Entries(old, kScoresKept);
    const std::vector<ScoreEntry> after = Entries(updated, kScoresKept);
    std::size_t b = 0;
    for (int n = 1; n <= kScoresKept; ++n) {
      const ScoreEntry& entry = after[static_cast<std::size_t>(n - 1)];
      if (n == position) {
        if (entry.score != door.game.score) FuzzFailure("the new entry with another score");
        continue;
      }
      // The old entries keep their scores and order; their texts are read
      // back as the list held them (the old file may have had longer lines),
      // up to a NUL byte, where a text ends.
      const ScoreEntry& was = before[b++];
      if (entry.score != was.score || entry.text != was.text.substr(0, was.text.find('\0'))) {
        FuzzFailure("entry " + std::to_string(n) + " is not the old list's entry " + std::to_string(b));
      }
    }
    if (position == 0) {
      for (const ScoreEntry& entry : before) {
        if (door.game.score > entry.score) FuzzFailure("a better game than an entry left out");
      }
    }
    ShowHighScores(door, position);

    // A game that enters nothing leaves the file as it is, but for an
    // entry past the 99th.
    door.game.score = 0;
    if (UpdateScores(door) != 0) FuzzFailure("a game of 0 points entered");
    const std::string rewritten = run.fake.File(kScoreFile).value_or("");
    CheckForm(rewritten, 0);
    if (updated.compare(0, rewritten.size(), rewritten) != 0) FuzzFailure("a rewrite changed the list");
  });
  CheckScreens(run.fake.local, run.fake.remote);
}

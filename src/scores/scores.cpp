// Placeholder until this part is written.
#include "scores/scores.h"
#include "control/door.h"
namespace skarrow {
bool ReadScoreLine(TextReader&, std::string&) { return false; }
int UpdateScores(Door&) { return 0; }
void ShowHighScores(Door&, int) {}
}  // namespace skarrow

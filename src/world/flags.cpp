// Placeholder until this part is written.
#include "world/flags.h"
#include "control/door.h"
namespace skarrow {
bool ReadParameters(Door&) { return false; }
int FlagBit(Door&, std::string_view) { return 0; }
bool ReadLine(TextReader&, std::string&, std::size_t) { return false; }
std::size_t NextToken(std::string&, std::string& token, char) { token.clear(); return 0; }
void ParseFlagList(Door&, std::string_view, FlagSet& a, FlagSet& b, FlagSet& c) { a = b = c = 0; }
FlagCondition ParseCondition(Door&, std::string_view) { return {}; }
FlagChange ParseChange(Door&, std::string_view) { return {}; }
bool ConditionHolds(const Door&, const FlagCondition&) { return true; }
void ApplyChange(Door&, const FlagChange&) {}
}  // namespace skarrow

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/flag_set.h"

namespace skarrow {

struct Door;

// A line of the parameters file is read up to this many characters; the rest
// of a longer line is dropped.
inline constexpr std::size_t kParameterLineLimit = 81;

// Reads ".\PEDEPARM.TXT" into the flag names. False when it could not be read
// (after its message and a 2-second pause).
bool ReadParameters(Door& door);
// The 1-based number of the flag named `name` (any case), or 0 for a name
// that is not there, reported as a finding of the map loader (UnknownFlag: the
// "**Uknown flag" message on the local screen).
int FlagBit(Door& door, std::string_view name);
// Drops a final line feed, skips leading separators, moves the next token from
// the front of `line` into `token` and returns its length (0: no token).
std::size_t NextToken(std::string& line, std::string& token, char separator);
// Splits a '|' list: plain names into `first`, '!'/'~' names into `second`,
// '^' names into `third`.
void ParseFlagList(Door& door, std::string_view list, FlagSet& first, FlagSet& second,
                   FlagSet& third);
FlagCondition ParseCondition(Door& door, std::string_view list);
FlagChange ParseChange(Door& door, std::string_view list);
bool ConditionHolds(const Door& door, const FlagCondition& condition);
void ApplyChange(Door& door, const FlagChange& change);

}  // namespace skarrow

#include "world/flags.h"

#include <memory>

#include "core/door.h"
#include "core/event_log.h"
#include "core/rules.h"
#include "terminal/output.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/text_reader.h"
#include "world/map_findings.h"

namespace skarrow {

namespace {

constexpr const char* kParametersFile = ".\\PEDEPARM.TXT";

// Flag k is bit k. The table holds 32 names but a FlagSet has no bit 32, so the
// 32nd name stands for bit 0, the bit every undefined name shares: a sysop who
// defines 32 flags gets 31 flags of their own and the catch-all.
FlagSet BitOf(int flag) { return (flag > 0 && flag < 32) ? FlagSet{1} << flag : FlagSet{1}; }

}  // namespace

bool ReadParameters(Door& door) {
  FlagNames& table = door.flagNames;
  table.count = 0;
  for (std::string& name : table.names) name.clear();

  std::unique_ptr<InputFile> file;
  int error = 0;
  if (door.platform.OpenRead(kParametersFile, Share::DenyNone, file, error) != OpenStatus::Ok ||
      !file) {
    const std::string message = Format("\nError %d reading parameters file \".\\PEDEPARM.TXT\"!\n", error);
    SendLocal(door, message);
    LogError(door, "parameters", message);
    door.platform.SleepMs(kPauseMs);
    return false;
  }

  TextReader reader(*file);
  std::string line;
  std::string token;
  // A line longer than the limit has its rest dropped rather than read as a
  // line of its own. Names are kept whole, also past 19 characters, so a map
  // that writes a long name out in full finds it.
  while (ReadLine(reader, line, kParameterLineLimit, LongLine::CutAndSkip)) {
    NextToken(line, token, ' ');
    if (!SameWordAnyCase(token, "@DEFFLAG") || table.count >= kMaxFlagNames) continue;
    NextToken(line, token, ' ');
    table.names[table.count++] = token;
  }
  return true;
}

int FlagBit(Door& door, std::string_view name) {
  const FlagNames& table = door.flagNames;
  // The empty name of a bare @DEFFLAG line uses up its number but is never found.
  if (!name.empty()) {
    for (std::size_t i = 0; i < table.count && i < kMaxFlagNames; ++i) {
      if (SameWordAnyCase(table.names[i], name)) return static_cast<int>(i + 1);
    }
  }
  ReportMapFinding(door, {.finding = MapFinding::UnknownFlag, .text = name});
  return 0;
}

std::size_t NextToken(std::string& line, std::string& token, char separator) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::size_t begin = line.find_first_not_of(separator);
  if (begin == std::string::npos) {
    token.clear();
    line.clear();
    return 0;
  }
  std::size_t end = line.find(separator, begin);
  if (end == std::string::npos) end = line.size();
  token.assign(line, begin, end - begin);
  line.erase(0, end);
  return token.size();
}

void ParseFlagList(Door& door, std::string_view list, FlagSet& first, FlagSet& second,
                   FlagSet& third) {
  first = second = third = 0;
  std::string rest(list);
  std::string entry;
  while (NextToken(rest, entry, '|') > 0) {
    std::string_view name = entry;
    FlagSet* target = &first;
    if (entry[0] == '!' || entry[0] == '~') {
      target = &second;
      name.remove_prefix(1);
    } else if (entry[0] == '^') {
      target = &third;
      name.remove_prefix(1);
    }
    *target |= BitOf(FlagBit(door, name));
  }
}

FlagCondition ParseCondition(Door& door, std::string_view list) {
  FlagCondition condition;
  FlagSet inverted = 0;  // a '^' mark means nothing in a condition
  ParseFlagList(door, list, condition.mustSet, condition.mustClear, inverted);
  return condition;
}

FlagChange ParseChange(Door& door, std::string_view list) {
  FlagChange change;
  ParseFlagList(door, list, change.set, change.clear, change.toggle);
  return change;
}

bool ConditionHolds(const Door& door, const FlagCondition& condition) {
  return (door.gameFlags & condition.mustSet) == condition.mustSet &&
         (door.gameFlags & condition.mustClear) == 0;
}

void ApplyChange(Door& door, const FlagChange& change) {
  door.gameFlags = ((door.gameFlags | change.set) & ~change.clear) ^ change.toggle;
}

}  // namespace skarrow

#include <string>

#include "core/door.h"
#include "dropfiles/drop_file_rules.h"
#include "dropfiles/drop_files.h"
#include "platform/ascii.h"
#include "platform/line_reader.h"
#include "platform/number_text.h"
#include "platform/text_reader.h"
#include "terminal/output.h"

namespace skarrow {

namespace {

constexpr std::size_t kGendorPortLimit = 39;
constexpr std::size_t kGendorMinutesLimit = 9;

bool IsGr(std::string_view text) {
  return SameWordAnyCase(text, "GR");
}

}  // namespace

CallerCheck ReadDorinfo(Door& door, int node) {
  const auto file = OpenDropFile(door, Format("DORINFO%d.DEF", node), "\aError reading Standard door file \"%s\"\n");
  CallerInfo& caller = door.caller;
  TextReader reader(*file);
  std::string line;
  std::string first;
  std::string last;
  uint16_t ansi = 0;  // no line 10 counts as no ANSI: the caller is asked
  for (int n = 1; n <= 12 && ReadLine(reader, line, kDropLineLimit, LongLine::GoOnLineFeedCounted); ++n) {
    switch (n) {
      case 4:
        caller.comPort = PortLine(line);
        break;
      case 5:
        caller.baud = ReadNumber<uint16_t>(line, kDropFileNumber);
        break;
      case 7:
        first = TextLine(line);
        break;
      case 8:
        last = TextLine(line);
        break;
      case 10:
        ansi = ReadNumber<uint16_t>(line, kDropFileNumber);
        break;
      case 12:
        caller.minutesLeft = ReadNumber<int16_t>(line, kDropFileNumber);
        break;
      default:
        break;
    }
  }
  if (caller.baud == 0) caller.comPort = 0;
  caller.name = CallerName(last.empty() ? first : first + " " + last);
  caller.lineFeeds = true;
  return ansi == 0 ? CallerCheck::AnsiQuestion : CallerCheck::None;
}

CallerCheck ReadDoorSys(Door& door) {
  const auto file = OpenDropFile(door, "DOOR.SYS", "\aError reading Standard2 door file \"%s\"\n");
  CallerInfo& caller = door.caller;
  TextReader reader(*file);
  std::string line;
  bool ansi = false;
  for (int n = 1; n <= 20 && ReadLine(reader, line, kDropLineLimit, LongLine::GoOnLineFeedCounted); ++n) {
    switch (n) {
      case 1:
        caller.comPort = PortLine(line);
        break;
      case 2:
        // The speed is only shown; a speed of 0 leaves the port alone here.
        caller.baud = ReadNumber<uint16_t>(line, kDropFileNumber);
        break;
      case 10:
        caller.name = CallerName(TextLine(line));
        break;
      case 19:
        caller.minutesLeft = ReadNumber<int16_t>(line, kDropFileNumber);
        break;
      case 20:
        ansi = IsGr(TextLine(line));
        break;
      default:
        break;
    }
  }
  caller.lineFeeds = true;
  return ansi ? CallerCheck::None : CallerCheck::AnsiQuestion;
}

CallerCheck ReadChainTxt(Door& door) {
  const auto file = OpenDropFile(door, "CHAIN.TXT", "\aError reading WWIV door file \"%s\"\n");
  CallerInfo& caller = door.caller;
  TextReader reader(*file);
  std::string line;
  uint16_t remoteFlag = 0;  // no line 15: the caller is taken as local
  uint8_t port = 0;
  for (int n = 1; n <= 23 && ReadLine(reader, line, kDropLineLimit, LongLine::GoOnLineFeedCounted); ++n) {
    switch (n) {
      case 2:
        caller.name = CallerName(TextLine(line));
        break;
      case 15:
        remoteFlag = ReadNumber<uint16_t>(line, kDropFileNumber);
        break;
      case 16:
        caller.minutesLeft = static_cast<int16_t>(ReadNumber<int16_t>(line, kDropFileNumber) / 60);
        break;
      case 21:
        port = ReadNumber<uint8_t>(line, kDropFileNumber);
        break;
      default:
        break;
    }
  }
  caller.comPort = remoteFlag != 0 ? port : 0;
  caller.baud = 0;
  caller.lineFeeds = true;
  return CallerCheck::None;
}

CallerCheck ReadGendor(Door& door, int node) {
  const auto file = OpenDropFile(door, Format("GENDOR%d.TXT", node), "\aError reading Generic door file \"%s\"\n");
  CallerInfo& caller = door.caller;
  TextReader reader(*file);
  std::string line;
  for (int n = 1; n <= 4; ++n) {
    const std::size_t limit = n == 3 ? kGendorPortLimit : n == 4 ? kGendorMinutesLimit : kDropLineLimit;
    if (!ReadLine(reader, line, limit, LongLine::GoOnLineFeedCounted)) break;
    if (n == 3) caller.comPort = PortLine(line);
    if (n == 4) caller.minutesLeft = ReadNumber<int16_t>(line, kDropFileNumber);
  }
  caller.baud = 0;
  caller.lineFeeds = true;
  return CallerCheck::CarrierTest;
}

}  // namespace skarrow

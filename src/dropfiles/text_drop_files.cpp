#include <string>

#include "core/door.h"
#include "core/rules.h"
#include "dropfiles/drop_file_rules.h"
#include "dropfiles/drop_files.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/line_reader.h"
#include "text/number_text.h"
#include "text/text_reader.h"

namespace skarrow {

namespace {

constexpr std::size_t kGendorPortLimit = 39;
constexpr std::size_t kGendorMinutesLimit = 9;

bool IsGr(std::string_view text) {
  return SameWordAnyCase(text, "GR");
}

// DOOR32.SYS's connection types on line 1.
constexpr uint16_t kDoor32Local = 0;
constexpr uint16_t kDoor32Serial = 1;

// The caller's line that DOOR32.SYS names for a remote caller, taken unless
// /H or /T named one. A serial caller's handle is the open device; any other
// connection is a telnet socket, and a handle of -1 or 0, which some BBSes
// write for it, means standard input/output.
void TakeDoor32Handle(Door& door, uint16_t type, int handle) {
  if (door.link.line.kind != LineKind::StandardIo) return;
  const bool serial = type == kDoor32Serial;
  if (!serial && handle <= 0) return;
  const char* fault = nullptr;
  switch (door.platform.DescribeDescriptor(handle)) {
    case DescriptorKind::NotOpen:
      fault = "is not an open descriptor";
      break;
    case DescriptorKind::NotSocket:
      if (!serial) fault = "is not a socket";
      break;
    case DescriptorKind::OtherSocket:
      if (!serial) fault = "is a socket, but not TCP/IP";
      break;
    case DescriptorKind::ListeningSocket:
      // A BBS that passes its own listening socket, or one it has not
      // connected: there is no caller on it, whatever the connection type.
      fault = "is a listening socket, not a connection";
      break;
    case DescriptorKind::UnconnectedSocket:
      fault = "is a socket that is not connected";
      break;
    case DescriptorKind::TcpSocket:
      break;
  }
  if (fault != nullptr) {
    // As with a drop file that can't be read, the exit touches no line.
    door.caller.comPort = 0;
    const std::string fullName = door.caller.dropPath + "DOOR32.SYS";
    FailDropFile(door, Format("\aDoor32 door file \"%s\": handle %d %s\n", InertText(fullName).c_str(), handle,
                              fault));
  }
  door.link.line = {LineKind::InheritedDescriptor, handle, {}};
}

// DORINFO's name for nodes 10 to 35 as BBSes write it, with one letter for
// the node (10 is A, as a hexadecimal digit), or nothing.
std::string DorinfoLetterName(int node) {
  constexpr int kFirstLetterNode = 10;
  constexpr int kLastLetterNode = 35;
  if (node < kFirstLetterNode || node > kLastLetterNode) return "";
  return Format("DORINFO%c.DEF", 'A' + (node - kFirstLetterNode));
}

}  // namespace

CallerCheck ReadDorinfo(Door& door, int node) {
  const auto file = OpenDropFile(door, Format("DORINFO%d.DEF", node), "\aError reading Standard door file \"%s\"\n",
                                 DorinfoLetterName(node));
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
        caller.minutesLeft = static_cast<int16_t>(ReadNumber<int16_t>(line, kDropFileNumber) / kMinuteSeconds);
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

CallerCheck ReadDoor32Sys(Door& door) {
  CallerInfo& caller = door.caller;
  uint16_t type = kDoor32Local;  // no line 1: local, as a damaged file names no line to talk on
  int handle = 0;
  uint16_t emulation = 0;  // no line 10 counts as ASCII: the caller is asked
  std::string realName;
  std::string alias;
  {
    const auto file = OpenDropFile(door, "DOOR32.SYS", "\aError reading Door32 door file \"%s\"\n");
    TextReader reader(*file);
    std::string line;
    for (int n = 1; n <= 11 && ReadLine(reader, line, kDropLineLimit, LongLine::GoOnLineFeedCounted); ++n) {
      switch (n) {
        case 1:
          type = ReadNumber<uint16_t>(line, kDropFileNumber);
          break;
        case 2:
          handle = ReadNumber<int16_t>(line, kDropFileNumber);
          break;
        case 3:
          // The speed is only shown; a network caller's is often 0.
          caller.baud = ReadNumber<uint16_t>(line, kDropFileNumber);
          break;
        case 6:
          realName = TextLine(line);
          break;
        case 7:
          alias = TextLine(line);
          break;
        case 9:
          caller.minutesLeft = ReadNumber<int16_t>(line, kDropFileNumber);
          break;
        case 10:
          emulation = ReadNumber<uint16_t>(line, kDropFileNumber);
          break;
        case 11:
          // The BBS's node, unless /N gave one.
          if (caller.node == 0) caller.node = ReadNumber<int16_t>(line, kDropFileNumber);
          break;
        default:
          break;
      }
    }
  }  // closed before the handle is looked at, so that its descriptor is none
  caller.comPort = type == kDoor32Local ? 0 : 1;
  // The game knows callers by their alias; a file without one gives the real name.
  caller.name = CallerName(alias.empty() ? realName : alias);
  caller.lineFeeds = true;
  if (caller.comPort != 0) TakeDoor32Handle(door, type, handle);
  return emulation == 0 ? CallerCheck::AnsiQuestion : CallerCheck::None;
}

}  // namespace skarrow

#include "control/startup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/command_line.h"
#include "control/rlogin_caller.h"
#include "core/door.h"
#include "core/event_log.h"
#include "core/items.h"
#include "core/rules.h"
#include "dropfiles/drop_files.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/number_text.h"
#include "visit/exit.h"
#include "visit/input.h"
#include "world/flags.h"

namespace skarrow {

namespace {

constexpr char kTitleLine[] = "Skarrowpit v1.1\n";
constexpr int kUsageSeconds = 30;
constexpr int kNameAnswerLimit = 20;  // the GENERIC name question; the record holds more

struct ModeEntry {
  const char* word;
  char code;
  const char* message;
  bool nodeText;
};

constexpr ModeEntry kModes[] = {
    {"GENERIC", kGeneric, "Using Generic mode", true},
    {"STANDARD", kStandard, "Using Standard mode", true},
    {"LOCAL", kLocal, "Using Local mode", true},
    {"WWIV", kWwiv, "Using World War IV BBS mode\n", false},
    {"DOORSYS", kDoorSys, "Using DoorSys mode", false},
    {"OPUS", kOpus, "Using Opus mode", true},
    {"PCBOARD", kPcBoard, "Using PCBoard mode\n", false},
    {"CMDLINE", kCmdLine, "Using Command-Line mode\n", false},
    {"DOOR32", kDoor32, "Using Door32 mode", false},
    {"RLOGIN", kRlogin, "Using RLOGIN door server mode", true},
};

constexpr const char* kUsageLines[] = {
    "Invocation:\n",
    "C> skarrow <DoorMode> [Option1 Option2 Option3....] [\"Name\" COM baud time]\n",
    "Where <DoorMode> is one of these:\n",
    "    LOCAL           Local mode\n",
    "    STANDARD        \"Standard\" door mode (DORINFOx.DEF)\n",
    "    DOORSYS         The other \"standard\" (DOOR.SYS)\n",
    "    OPUS            Opus 1.10+ BBS mode (LASTUSxx.DAT)\n",
    "    WWIV            World War IV BBS mode (CHAIN.TXT)\n",
    "    PCBOARD         PCBoard 14.0 mode (PCBOARD.SYS)\n",
    "    GENERIC         Generic door mode (GENDORx.TXT)\n",
    "    CMDLINE         Command-Line door mode (no drop file)\n\n",
    "and [Options] is any number of these, seperated by spaces\n",
    "    /B              use BIOS routines for serial I/O (opposite of /F)\n",
    "    /C              activate FOSSIL carrier \"watchdog\"\n",
    "    /F              use external FOSSIL routines for serial I/O (default)\n",
    "    /N<node#>       user's node number (for multinode systems)\n",
    "    /P<pathname>    DOS path where door info files are found\n",
    "    /L              using Locked baud (activates CTS/DTS handshaking)\n",
    "See documentation file SKARROW.DOC for full explanation\n",
};

}  // namespace

const char* ModeWord(char mode) {
  for (const ModeEntry& entry : kModes) {
    if (entry.code == mode) return entry.word;
  }
  return "";
}

namespace {

void TakeOption(Door& door, const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '/') return;
  const std::string value = arg.substr(2);
  switch (AsciiUpper(arg[1])) {
    case 'B':
      door.link.useFossil = false;
      break;
    case 'C':
      door.link.watchdog = true;
      break;
    case 'D':
      door.caller.diagnostics = true;
      SendLocal(door, "** Diagnostic reports ON **\n");
      break;
    case 'F':
      door.link.useFossil = true;
      break;
    case 'L':
      door.link.lockedBaud = true;
      break;
    case 'N':
      // Read as a drop file's number, in 16 bits: /N-2 is node -2, /N70000 node 4464.
      door.caller.node = ReadNumber<int16_t>(value, kDropFileNumber);
      break;
    case 'H':
      // A socket or tty that the BBS left open for the door (/H%H, /H%0).
      door.link.line.kind = LineKind::InheritedDescriptor;
      door.link.line.descriptor = ReadNumber<int16_t>(value, kDropFileNumber);
      break;
    case 'T':
      // A serial device with the caller's modem on it.
      door.link.line.kind = LineKind::SerialDevice;
      door.link.line.device = value;
      break;
    case 'E':
      // The log; opened first of all (LogTarget), so this option is done.
      break;
    case 'P':
      // A path of any length is kept whole: nothing here has a fixed buffer,
      // and a Linux path to the drop files is often longer than DOS allowed.
      door.caller.dropPath = value;
      if (door.caller.dropPath.empty() || door.caller.dropPath.back() != '\\') door.caller.dropPath += '\\';
      break;
    default:
      break;
  }
}

// The log the sysop named with /E<target> (the last one given), or empty.
std::string LogTarget(const std::vector<std::string>& args) {
  std::string target;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() >= 2 && args[i][0] == '/' && AsciiUpper(args[i][1]) == 'E') target = args[i].substr(2);
  }
  return target;
}

// Whether the command line gives the node (/N, whatever follows it).
bool NodeGiven(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() >= 2 && args[i][0] == '/' && AsciiUpper(args[i][1]) == 'N') return true;
  }
  return false;
}

// The number the node goes by in its log and for the sysop's monitor, once
// the caller's data has been read. The BBS's own number (/N, or DOOR32.SYS's
// line 11) always wins, and is marked as used so that nodes that number
// themselves pass it by. Without one, as for a door of its own under inetd,
// telnetd or sshd, the node takes the lowest number from 1 up that no running
// node of the door folder uses; the drop file it read (GENDOR0.TXT,
// DORINFO1.DEF) and the console's mode line stay those of no node. Where the
// node folder can't be used it stays node 0, as it always was: the result
// is then why, for the log.
std::string NumberNode(Door& door, bool nodeGiven) {
  if (nodeGiven || door.caller.node != 0) {
    door.nodeNumber = door.caller.node;
    door.platform.MarkNodeNumber(door.caller.node);
    return std::string();
  }
  std::string why;
  const std::optional<int> number = door.platform.TakeNodeNumber(why);
  if (!number) return why;
  door.nodeNumber = static_cast<int16_t>(*number);
  return std::string();
}

// How the door reaches the caller, as the log names it: local, stdio (a
// BBS's pty or pipe), stdio-socket (a TCP socket on standard input/output,
// spoken to as telnet), socket fd= (a socket the BBS left open: /H or
// DOOR32.SYS), descriptor fd= (another descriptor left open, or none), or
// serial device=.
std::string TransportFields(Door& door) {
  if (door.caller.comPort == 0) return "transport=local";
  const LineChoice& line = door.link.line;
  switch (line.kind) {
    case LineKind::StandardIo:
      return door.platform.LineIsSocketOnStandardIo() ? "transport=stdio-socket" : "transport=stdio";
    case LineKind::InheritedDescriptor: {
      const DescriptorKind kind = door.platform.DescribeDescriptor(line.descriptor);
      const bool socket = kind == DescriptorKind::TcpSocket || kind == DescriptorKind::OtherSocket ||
                          kind == DescriptorKind::ListeningSocket || kind == DescriptorKind::UnconnectedSocket;
      return Format("transport=%s fd=%d", socket ? "socket" : "descriptor", line.descriptor);
    }
    case LineKind::SerialDevice:
      return "transport=serial device=" + LogText(line.device);
  }
  return "transport=stdio";
}

void LogStart(Door& door, const char* modeWord, const std::string& unnumbered) {
  const CallerInfo& c = door.caller;
  LogEvent(door, Format("start mode=%s ", modeWord) + TransportFields(door) +
                     Format(" com=%d baud=%u caller=", c.comPort, static_cast<unsigned>(c.baud)) + LogText(c.name) +
                     Format(" minutes=%d", c.minutesLeft));
  if (!door.log.unwatched.empty()) LogError(door, "monitor", "no sysop's monitor for this node: " + door.log.unwatched);
  if (!unnumbered.empty()) LogError(door, "node", "no number of its own for this node, so it is node 0: " + unnumbered);
}

// The caller's data for the chosen mode, from its drop file or, in CMDLINE
// mode, from the command line. A reader that can't open its file ends the
// program. The result is the check that must still be made with the caller.
CallerCheck ReadCallerData(Door& door, const std::vector<std::string>& args) {
  const int node = door.caller.node;
  switch (door.caller.doorMode) {
    case kStandard:
      return ReadDorinfo(door, node > 0 ? node : 1);
    case kGeneric:
      return ReadGendor(door, node);
    case kOpus:
      return ReadLastus(door, node);
    case kWwiv:
      return ReadChainTxt(door);
    case kDoorSys:
      return ReadDoorSys(door);
    case kPcBoard:
      return ReadPcboardSys(door);
    case kCmdLine:
      return ReadCommandLine(door, args);
    case kDoor32:
      return ReadDoor32Sys(door);
    case kRlogin:
      // The caller comes with the line's opening, read once it is chosen.
      PrepareRloginCaller(door);
      return CallerCheck::None;
    default:  // LOCAL: fixed values, nothing is read
      break;
  }
  door.caller.name = "Local user";
  door.caller.lineFeeds = true;
  door.caller.comPort = 0;
  door.caller.baud = 0;
  door.caller.minutesLeft = kStartMinutes;
  return CallerCheck::None;
}

void StartWatchdog(Door& door) {
  if (!door.link.watchdog) return;
  if (!door.link.useFossil) {
    SendLocal(door, "\a** Carrier watchdog unavailable without a FOSSIL **\n");
    LogError(door, "line", "Carrier watchdog unavailable without a FOSSIL");
  } else if (door.caller.comPort == 0) {
    SendLocal(door, "\a** FOSSIL carrier watchdog unavailable in Local mode **\n");
    LogError(door, "line", "FOSSIL carrier watchdog unavailable in Local mode");
  } else {
    link_watchdog(door, true);
    SendLocal(door, "** FOSSIL carrier watchdog activated for duration of program **\n");
  }
  door.platform.SleepMs(kWatchdogPauseMs);
}

void AskName(Door& door) {
  door.caller.name.clear();
  door.platform.SleepMs(kPauseMs);
  while (door.caller.name.empty()) {
    SendBoth(door, "\x1b[2JPlease enter your name: ");
    door.caller.name = InputLine(door, kNameAnswerLimit, 24, 0);
  }
  LogEvent(door, "name caller=" + LogText(door.caller.name));
}

}  // namespace

void Startup(Door& door, const std::vector<std::string>& args) {
  // The log is chosen first, so that every line of the visit reaches it.
  OpenEventLog(door, LogTarget(args));
  SendLocal(door, "\x1b[2J");
  SendLocal(door, kTitleLine);

  door.planes.inverseTopRow = false;
  door.sysopBarPage = 0;
  door.link.lockedBaud = false;
  ReleaseRoomRecords(door);
  // The three planes are part of the door itself, so there is nothing that
  // could fail to be allocated here.

  door.caller.doorMode = kNoMode;
  if (args.empty()) ShowUsage(door, "");

  door.caller.dropPath = ".\\";
  const int32_t now = door.platform.Now();
  door.time.currentTime = now;
  door.time.lastInputTime = now;
  door.time.minuteClock = now;
  door.caller.minutesLeft = kStartMinutes;
  door.time.doorMinutes = 0;

  const ModeEntry* mode = nullptr;
  for (const ModeEntry& entry : kModes) {
    if (SameWordAnyCase(args[0], entry.word)) mode = &entry;
  }
  if (mode == nullptr) ShowUsage(door, Format("Invalid door mode \"%s\".", InertText(args[0]).c_str()));
  door.caller.doorMode = mode->code;

  door.link.useFossil = true;
  door.caller.diagnostics = false;
  door.caller.node = 0;
  for (std::size_t i = 1; i < args.size(); ++i) TakeOption(door, args[i]);
  // Until the caller's data is read the node goes by the number it was given.
  door.nodeNumber = door.caller.node;

  const std::string_view message = mode->message;
  SendLocal(door, message);
  if (mode->nodeText && door.caller.node != 0) SendLocal(door, Format(" on node %d.", door.caller.node));
  // WWIV and PCBOARD end their message themselves; CMDLINE adds an empty line.
  if (message.back() != '\n') SendLocal(door, "\n");
  if (mode->code == kCmdLine) SendLocal(door, "\n");
  const CallerCheck check = ReadCallerData(door, args);
  const std::string unnumbered = NumberNode(door, NodeGiven(args));

  if (door.caller.comPort != 0) door.platform.ChooseLine(door.link.line);
  const RloginEntry rlogin = mode->code == kRlogin ? TakeRloginCaller(door) : RloginEntry{};
  LogStart(door, mode->word, unnumbered);
  if (mode->code == kRlogin) AdmitRloginCaller(door, rlogin);
  // The ANSI question and the carrier test talk to the caller, and the OPUS
  // key wait must read the sysop's keyboard, not a caller on standard input,
  // so they wait until the caller's line is chosen; the link is opened after them.
  RunCallerCheck(door, check);
  if (door.link.useFossil && door.caller.comPort != 0 && !link_open(door)) door.link.useFossil = false;
  SendRemote(door, "\x1b[2J");
  SendRemote(door, kTitleLine);
  StartWatchdog(door);
  if (door.caller.doorMode == kGeneric) AskName(door);
  ReadParameters(door);
}

void ShowUsage(Door& door, const std::string& firstLine) {
  // No visit has begun: the node's log hears nothing of a command line the
  // door cannot use, and is not even opened.
  CloseEventLog(door);
  SendLocal(door, Format("%s\n", firstLine.c_str()));
  for (const char* line : kUsageLines) SendLocal(door, line);

  Platform& platform = door.platform;
  int32_t start = platform.Now();
  for (;;) {
    const int32_t now = platform.Now();
    // A clock set back counts from the new reading, so the wait stays 30 s.
    if (now < start) start = now;
    if (now > start + kUsageSeconds || platform.LocalKeyWaiting() || platform.HangupPending()) break;
    SendLocal(door, Format("Press a key, or just wait %2d seconds, to exit.\r", start + kUsageSeconds - now));
    // The second's pause, cut short by a key: the countdown ends at once.
    while (platform.Now() == now && !platform.LocalKeyWaiting() && !platform.HangupPending()) {
      platform.IdleWait(now + 1, false);
    }
  }
  if (platform.LocalKeyWaiting() && platform.ReadLocalKey() == kExtendedKey) platform.ReadLocalKey();
  ExitDoor(door);
}

}  // namespace skarrow

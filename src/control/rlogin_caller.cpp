/*
 * Turns an RLOGIN opening into a caller's record or a refusal, in steps that Startup runs in a
 * fixed order. The record is prepared before the line is chosen, the opening is then read and
 * checked, and the outcome is logged and acted on only after the start line. Between the last two
 * steps the verdict travels in an RloginEntry, so the checks neither log it nor tell it to the
 * caller themselves.
 */
#include "control/rlogin_caller.h"

#include <optional>

#include "core/door.h"
#include "core/event_log.h"
#include "dropfiles/board_players.h"
#include "dropfiles/boards_file.h"
#include "dropfiles/drop_file_rules.h"
#include "terminal/output.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/network_address.h"
#include "text/number_text.h"
#include "visit/exit.h"
#include "visit/input.h"

namespace skarrow {

namespace {

using State = RloginOpeningReader::State;

struct BoardUser {
  std::string tag;
  std::string alias;
};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "[TAG]alias", as door servers read the server user name.
std::optional<BoardUser> SplitServerUser(std::string_view user) {
  if (user.empty() || user.front() != '[') return std::nullopt;
  // The first ] ends the tag, so the alias may hold brackets of its own: "[AB] Joe]x " gives the
  // tag AB and the alias "Joe]x", provided ValidBoardTag accepts AB. An alias of blanks alone
  // counts as none.
  const std::size_t close = user.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view tag = user.substr(1, close - 1);
  const std::string_view alias = TrimBlanks(user.substr(close + 1));
  if (!ValidBoardTag(tag) || alias.empty()) return std::nullopt;
  return BoardUser{std::string(tag), std::string(alias)};
}

// The speed after the terminal's slash ("ansi/38400"), kept as every drop
// file's speed is, in 16 bits; none ("xtrn=<code>") gives 0.
uint16_t TerminalSpeed(std::string_view terminal) {
  const std::size_t slash = terminal.rfind('/');
  return slash == std::string_view::npos ? 0 : ReadNumber<uint16_t>(terminal.substr(slash + 1), kDropFileNumber);
}

// Waits for the opening: false when the caller hangs up first. `state` is
// Waiting when the time ran out.
bool AwaitOpening(Door& door, RloginOpening& opening, std::string& problem, State& state) {
  const int32_t start = door.platform.Now();
  for (;;) {
    // The opening is looked at before the carrier and the clock, so one that is whole or malformed
    // wins over a hang-up or a timeout found in the same round. The limit runs from `start`, which
    // no arriving byte moves.
    state = door.platform.LineOpening(opening, problem);
    if (state != State::Waiting) return true;
    if (!CarrierPresent(door)) return false;
    if (door.platform.Now() - start >= kRloginOpeningSeconds) return true;
    door.platform.IdleWait(start + kRloginOpeningSeconds, true);
  }
}

RloginEntry Refused(std::string reason, std::string callerLine, std::string fields) {
  RloginEntry entry;
  entry.refusal = std::move(reason);
  entry.callerLine = std::move(callerLine);
  entry.fields = std::move(fields);
  return entry;
}

}  // namespace

std::string NameWithBoard(std::string_view alias, std::string_view tag) {
  const std::string board = " [" + std::string(tag) + "]";
  std::string name = CallerName(alias);
  // Only the alias is cut, never the tag: if the limit were 20, the tag AB would take 5 characters
  // as " [AB]" and leave the alias 15. The tag must leave room within the limit, since the
  // subtraction is unsigned. Trimming after the cut keeps a cut that ends on a blank from leaving
  // two before the bracket.
  if (name.size() + board.size() > kNameLimit) name.resize(kNameLimit - board.size());
  return std::string(TrimBlanks(name)) + board;
}

void PrepareRloginCaller(Door& door) {
  CallerInfo& caller = door.caller;
  caller.name.clear();
  // Any port but 0 makes the caller remote; with 0 Startup would choose no line and the log would
  // say transport=local.
  caller.comPort = 1;
  caller.baud = 0;
  caller.lineFeeds = true;
  // Set here because Startup passes this line to ChooseLine right after the caller's data is read.
  door.link.line.rlogin = true;
}

RloginEntry TakeRloginCaller(Door& door) {
  RloginOpening opening;
  std::string problem;
  State state = State::Waiting;
  if (!AwaitOpening(door, opening, problem, state)) {
    RloginEntry entry;
    entry.hungUp = true;
    return entry;
  }
  const std::string peer = door.platform.LinePeerAddress();
  std::string fields = peer.empty() ? std::string() : " peer=" + peer;
  // A client that never sent a whole opening was never answered: it is told
  // nothing, as it would not read it.
  if (state == State::Waiting) {
    return Refused("no-opening", "", Format(" seconds=%d", kRloginOpeningSeconds) + fields);
  }
  if (state == State::Malformed) return Refused("bad-opening", "", " problem=" + LogText(problem) + fields);

  fields = " user=" + LogText(opening.serverUser) + fields + " terminal=" + LogText(opening.terminal);
  const std::optional<BoardUser> user = SplitServerUser(opening.serverUser);
  if (!user) {
    return Refused("bad-user", "Your BBS sent no [TAG]alias for this door server.", fields);
  }

  RloginEntry entry;
  BoardsList boards;
  int error = 0;
  const OpenStatus status = ReadBoardsFile(door, boards, error);
  if (status != OpenStatus::Ok) {
    entry = Refused("no-boards", "This door server takes no callers yet.", fields);
    entry.boardErrors.push_back(Format("%s cannot be read (error %d)", kBoardsFile, error));
    return entry;
  }
  for (const BoardsProblem& faulty : boards.problems) {
    entry.boardErrors.push_back(Format("%s line %d: ", kBoardsFile, faulty.line) + faulty.why);
  }
  const Board* board = FindBoard(boards, user->tag);
  if (board == nullptr) {
    // Refused builds a fresh entry, so the boards file's faults gathered above must be moved over
    // or they would never reach the log.
    RloginEntry refused = Refused(
        "unknown-board", Format("This door server does not know your BBS [%s].", user->tag.c_str()), fields);
    refused.boardErrors = std::move(entry.boardErrors);
    return refused;
  }
  entry.fields = " board=" + board->tag + " name=" + LogText(board->name) + fields + " check=" + LogText(board->check);

  if (!board->networks.empty()) {
    const std::optional<NetworkAddress> address = ParseAddress(peer);
    bool allowed = false;
    // One matching network is enough. A peer address that is empty or can't be parsed matches
    // none, so a board that lists networks refuses it; a board that lists none skips this test.
    for (const Network& network : board->networks) allowed = allowed || (address && InNetwork(*address, network));
    if (!allowed) {
      entry.refusal = "address";
      entry.callerLine = Format("Your BBS [%s] may not call this door server from %s.", board->tag.c_str(),
                                peer.empty() ? "this line" : peer.c_str());
      return entry;
    }
  }
  // Comes after the address test, so a caller from a wrong address can't get a password
  // registered. The opening's client user name serves as the password.
  if (board->password) {
    if (opening.clientUser.empty()) {
      entry.refusal = "no-password";
      entry.callerLine = "Your BBS sent no password for you to this door server.";
      return entry;
    }
    // Matched and Registered go on to fill the record; Wrong and Failed return with a refusal, so
    // a check that could not be made admits nobody.
    switch (CheckPlayerPassword(door, board->tag, user->alias, opening.clientUser, problem)) {
      case PasswordCheck::Matched:
        entry.fields += " password=matched";
        break;
      case PasswordCheck::Registered:
        entry.fields += " password=kept";
        break;
      case PasswordCheck::Wrong:
        entry.refusal = "wrong-password";
        entry.callerLine = "Wrong password for " + InertText(user->alias) + " [" + board->tag + "] on this door server.";
        return entry;
      case PasswordCheck::Failed:
        entry.refusal = "players-file";
        entry.callerLine = "This door server cannot check your password just now. Please try again later.";
        entry.fields += " problem=" + LogText(problem);
        return entry;
    }
  }

  // Reached only when every check has passed: a refused caller leaves the record as
  // PrepareRloginCaller set it, and the start line then shows an empty name.
  CallerInfo& caller = door.caller;
  caller.name = NameWithBoard(user->alias, board->tag);
  caller.minutesLeft = board->minutes;
  caller.baud = TerminalSpeed(opening.terminal);
  return entry;
}

void AdmitRloginCaller(Door& door, const RloginEntry& entry) {
  // ExitDoor does not return, so a caller who hung up gets neither an rlogin nor a refused line in
  // the log.
  if (entry.hungUp) {
    SetVisitEnd(door, VisitEnd::CarrierLost);
    ExitDoor(door);
  }
  // Logged for admitted callers too, so a faulty line in the boards file shows up even when it did
  // not affect this caller.
  for (const std::string& error : entry.boardErrors) LogError(door, "boards", error);
  if (entry.refusal.empty()) {
    LogEvent(door, "rlogin" + entry.fields);
    return;
  }
  LogEvent(door, "refused reason=" + entry.refusal + entry.fields);
  if (!entry.callerLine.empty()) SendBoth(door, entry.callerLine + "\n");
  SetVisitEnd(door, VisitEnd::Refused);
  ExitDoor(door);
}

}  // namespace skarrow

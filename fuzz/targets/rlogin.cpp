// The door server's caller: the first byte is the length of BOARDS.TXT that
// follows, the rest the BBS's RLOGIN connection (the opening, then keys), a
// byte every few milliseconds. Through start-up in RLOGIN mode, then the
// name everywhere it is shown. The opening is also read whole and in
// pieces, and the window-size filter must give the same bytes either way.
// A client that was not answered hears nothing; an admitted caller plays
// under a listed board's tag; the players' file holds whole lines of hashes.

#include <string>
#include <vector>

#include "control/startup.h"
#include "dropfiles/board_players.h"
#include "dropfiles/boards_file.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/pieces.h"
#include "harness/screen_check.h"
#include "text/rlogin.h"
#include "text/string_input.h"
#include "text/text_reader.h"
#include "scores/scores.h"

namespace {

using namespace skarrow;
using namespace skarrow::fuzz;

struct Read {
  RloginOpeningReader reader;
  std::size_t taken = 0;
  std::string data;  // after a whole opening, without the window-size messages
};

template <typename Feed>
Read ReadConnection(std::string_view bytes, Feed feed) {
  Read read;
  RloginWindowFilter filter;
  feed(bytes, [&](std::string_view piece) {
    if (read.reader.state() == RloginOpeningReader::State::Waiting) {
      const std::size_t took = read.reader.Feed(piece);
      read.taken += took;
      piece.remove_prefix(took);
    }
    if (read.reader.state() == RloginOpeningReader::State::Complete) filter.Feed(piece, read.data);
    return read.reader.state() != RloginOpeningReader::State::Malformed;
  });
  return read;
}

void CheckCodec(std::string_view bytes) {
  const Read whole = ReadConnection(bytes, [](std::string_view b, auto take) { take(b); });
  const Read pieces = ReadConnection(bytes, [](std::string_view b, auto take) { InPieces(b, 40, take); });
  if (whole.reader.state() != pieces.reader.state() || whole.taken != pieces.taken ||
      whole.reader.problem() != pieces.reader.problem() ||
      whole.reader.opening().serverUser != pieces.reader.opening().serverUser ||
      whole.reader.opening().clientUser != pieces.reader.opening().clientUser ||
      whole.reader.opening().terminal != pieces.reader.opening().terminal) {
    FuzzFailure("the opening read in pieces is not the opening read whole");
  }
  if (whole.data != pieces.data) FuzzFailure("the window-size filter gives other bytes in pieces");
  if (whole.data.size() > bytes.size() - whole.taken) FuzzFailure("the filter made bytes up");
  const RloginOpening& opening = whole.reader.opening();
  for (const std::string* field : {&opening.clientUser, &opening.serverUser, &opening.terminal}) {
    if (field->size() > kRloginUserLimit) FuzzFailure("a field of the opening past its limit");
    for (char c : *field) {
      if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) FuzzFailure("a control byte in a field of the opening");
    }
  }
}

}  // namespace

SKARROW_FUZZ_TARGET(rlogin) {
  const Streams streams = SplitStreams(data, size);
  const std::string boardsText(streams.keyboard);
  const std::string_view line = streams.line;
  CheckCodec(line);

  FuzzRun run(300 + 4 * static_cast<int>(line.size()));
  FuzzPlatform& fake = run.fake;
  fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  fake.AddFile(kScoreFile, "0\r\nno one whatsoever\r\n");
  if (!boardsText.empty()) fake.AddFile(kBoardsFile, boardsText);
  fake.peerAddress = size % 3 == 0 ? "" : size % 3 == 1 ? "127.0.0.1" : "2001:db8::7";
  fake.socketOnStandardIo = true;
  QueueCaller(fake, line, 7);
  bool admitted = false;
  run.Run([&] {
    Startup(run.door, {"RLOGIN"});
    admitted = true;
    CheckCaller(run.door);
    ShowCallerEverywhere(run.door);
  });
  // The answer to the opening is the protocol's, not a byte for the screen.
  const bool answered = !fake.remote.empty() && fake.remote[0] == '\0';
  CheckScreens(fake.local, answered ? fake.remote.substr(1) : fake.remote);

  if (!answered && !fake.remote.empty()) FuzzFailure("bytes sent to a client whose opening was not answered");
  if (admitted) {
    StringInput input(boardsText);
    TextReader reader(input);
    const BoardsList boards = ParseBoards(reader);
    const std::string& name = run.door.caller.name;
    const std::size_t open = name.rfind(" [");
    const bool listed = open != std::string::npos && name.back() == ']' &&
                        FindBoard(boards, name.substr(open + 2, name.size() - open - 3)) != nullptr;
    if (!answered || !listed) FuzzFailure("a caller admitted without a listed board: " + name);
  }
  if (const auto players = fake.File(kPlayersFile)) {
    std::size_t start = 0;
    for (std::size_t end; (end = players->find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string entry = players->substr(start, end - start);
      const std::size_t first = entry.find('\t');
      if (first == std::string::npos || entry.compare(first + 1, 6, "$fake$") != 0 ||
          entry.find('\t', first + 1) == std::string::npos) {
        FuzzFailure("a line of the players' file that is no tag, hash and alias");
      }
      for (char c : entry) {
        if (static_cast<uint8_t>(c) < 0x20 && c != '\t') FuzzFailure("a control byte in the players' file");
      }
    }
    if (start != players->size()) FuzzFailure("the players' file does not end with a whole line");
  }
}

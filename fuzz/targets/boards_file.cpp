// BOARDS.TXT, the door server's list of boards, as the sysop may write it:
// every board it gives is one the door can use (a tag of 1 to 8 letters and
// digits, given once; minutes 1-1440; a check; a name), every line that
// gives none is named once, and the addresses in it are what the address
// reader reads alone.

#include <set>
#include <string>

#include "dropfiles/boards_file.h"
#include "harness/fuzz_target.h"
#include "text/ascii.h"
#include "text/network_address.h"
#include "text/string_input.h"
#include "text/text_reader.h"

SKARROW_FUZZ_TARGET(boards_file) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  StringInput input(text);
  TextReader reader(input);
  const BoardsList list = ParseBoards(reader);
  std::set<std::string> tags;
  int lastLine = 0;
  for (const Board& board : list.boards) {
    if (!ValidBoardTag(board.tag)) FuzzFailure("a board with a bad tag: " + board.tag);
    std::string upper;
    for (char c : board.tag) upper.push_back(AsciiUpper(c));
    if (!tags.insert(upper).second) FuzzFailure("a tag given twice: " + board.tag);
    if (board.minutes < 1 || board.minutes > kBoardMinutesLimit) FuzzFailure("a board's minutes out of range");
    if (!board.password && board.networks.empty()) FuzzFailure("a board with no check");
    if (board.name.empty()) FuzzFailure("a board with no name");
    for (char c : board.name) {
      if (c == '\n' || c == '\r') FuzzFailure("a line end in a board's name");
    }
    for (const Network& network : board.networks) {
      if (network.prefix < 0 || network.prefix > 128) FuzzFailure("a prefix out of range");
      if (!InNetwork(network.base, network)) FuzzFailure("a network without its own base address");
    }
    if (board.line <= lastLine) FuzzFailure("the boards out of the file's order");
    lastLine = board.line;
    if (FindBoard(list, board.tag) != &board) FuzzFailure("a board not found by its own tag");
  }
  std::set<int> faulty;
  for (const BoardsProblem& problem : list.problems) {
    if (!faulty.insert(problem.line).second) FuzzFailure("a faulty line named twice");
    if (problem.why.empty()) FuzzFailure("a faulty line without its reason");
  }
  // Every word of the file through the address reader: whatever it reads is
  // an address that is in a network of itself alone.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(" \t\r\n,", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (const auto address = ParseAddress(word)) {
      const auto network = ParseNetwork(word);
      if (!network || !InNetwork(*address, *network) || network->prefix != 128) {
        FuzzFailure("an address that is not a network of itself: " + word);
      }
    }
    start = end + 1;
  }
}

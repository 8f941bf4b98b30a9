#include "dropfiles/boards_file.h"

#include <memory>

#include "core/door.h"
#include "core/rules.h"
#include "text/ascii.h"
#include "text/line_reader.h"
#include "text/text_reader.h"

namespace skarrow {

namespace {

constexpr std::string_view kPasswordCheck = "password";

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool AsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The next word of `rest`, which loses it and the blanks before it.
std::string_view NextWord(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && Blank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !Blank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return word;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// `text` in double quotes, then `rest`. (Appended a piece at a time: GCC 12
// takes the sum of three strings in a Release build for an overlapping copy.)
std::string Quoted(std::string_view text, std::string_view rest) {
  std::string quoted = "\"";
  quoted.append(text);
  quoted += '"';
  quoted.append(rest);
  return quoted;
}

// The minutes word: '-' for the standard minutes, or 1 to the limit.
bool TakeMinutes(std::string_view word, int16_t& minutes) {
  if (word == "-") {
    minutes = kStartMinutes;
    return true;
  }
  if (word.empty() || word.size() > 4) return false;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kBoardMinutesLimit) return false;
  minutes = static_cast<int16_t>(value);
  return true;
}

// The check word. Empty when it is good, else why not.
std::string TakeCheck(std::string_view word, Board& board) {
  if (word.empty()) return "no check (password, or the board's addresses)";
  board.check = std::string(word);
  while (true) {
    const std::size_t comma = word.find(',');
    const std::string_view item = word.substr(0, comma);
    if (SameWordAnyCase(item, kPasswordCheck)) {
      board.password = true;
    } else if (const auto network = ParseNetwork(item)) {
      board.networks.push_back(*network);
    } else {
      return Quoted(item, " is neither password nor an address in numeric form");
    }
    if (comma == std::string_view::npos) return std::string();
    word.remove_prefix(comma + 1);
  }
}

// One line of the file: a board, or why the line gives none.
std::string TakeLine(std::string_view line, Board& board) {
  std::string_view rest = line;
  const std::string_view tag = NextWord(rest);
  if (!ValidBoardTag(tag)) return "the tag " + Quoted(tag, " is not 1 to 8 letters and digits");
  board.tag = std::string(tag);
  if (!TakeMinutes(NextWord(rest), board.minutes)) return "the minutes are not 1 to 1440 or -";
  std::string why = TakeCheck(NextWord(rest), board);
  if (!why.empty()) return why;
  // A stray control byte (a lone CR of an editor) is a blank of the name.
  std::string name(rest);
  for (char& c : name) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  board.name = std::string(Trimmed(name));
  if (board.name.empty()) board.name = board.tag;
  return std::string();
}

}  // namespace

bool ValidBoardTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kBoardTagLimit) return false;
  for (char c : tag) {
    if (!AsciiLetterOrDigit(c)) return false;
  }
  return true;
}

BoardsList ParseBoards(TextReader& reader) {
  BoardsList list;
  std::string line;
  for (int number = 1; ReadLine(reader, line, kBoardsLineLimit, LongLine::CutAndSkip); ++number) {
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) line.pop_back();
    if (!ended && line.size() >= kBoardsLineLimit) {
      list.problems.push_back({number, "the line is longer than 255 characters"});
      continue;
    }
    const std::string_view text = Trimmed(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    Board board;
    board.line = number;
    std::string why = TakeLine(text, board);
    if (why.empty() && FindBoard(list, board.tag) != nullptr) why = "the tag " + board.tag + " is given twice";
    if (!why.empty()) {
      list.problems.push_back({number, why});
      continue;
    }
    list.boards.push_back(std::move(board));
  }
  return list;
}

const Board* FindBoard(const BoardsList& list, std::string_view tag) {
  for (const Board& board : list.boards) {
    if (SameWordAnyCase(board.tag, tag)) return &board;
  }
  return nullptr;
}

OpenStatus ReadBoardsFile(Door& door, BoardsList& list, int& error) {
  std::unique_ptr<InputFile> file;
  const OpenStatus status = door.platform.OpenRead(kBoardsFile, Share::DenyNone, file, error);
  if (status != OpenStatus::Ok) return status;
  TextReader reader(*file);
  list = ParseBoards(reader);
  return OpenStatus::Ok;
}

}  // namespace skarrow

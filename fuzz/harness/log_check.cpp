/*
 * Checks a log by reading each line from left to right and cutting off what has been recognised,
 * so `rest` starts at the next thing to judge. LogLineFault stops at the first fault and returns
 * its text; CheckLog reports that text and then looks at the order of events across the lines,
 * which relies on each line having passed.
 */
#include "harness/log_check.h"

#include "harness/fuzz_target.h"
#include "harness/screen_check.h"

namespace skarrow::fuzz {

namespace {

bool Lower(char c) { return c >= 'a' && c <= 'z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of bytes at the start of `text` that `take` takes.
template <typename Take>
std::size_t Run(std::string_view text, Take take) {
  std::size_t n = 0;
  while (n < text.size() && take(text[n])) ++n;
  return n;
}

}  // namespace

std::string LogLineFault(std::string_view line) {
  // NotPlain lets a line feed through, but within one entry it would start a forged line, so it is
  // looked for separately.
  if (NotPlain(line, true) != std::string_view::npos || line.find('\n') != std::string_view::npos) {
    return "a log line that is no plain text";
  }
  std::string_view rest = line;
  if (rest.substr(0, 5) != "node=") return "a log line that does not start with the node";
  rest.remove_prefix(5);
  if (!rest.empty() && rest[0] == '-') rest.remove_prefix(1);
  const std::size_t digits = Run(rest, Digit);
  if (digits == 0) return "a log line without the node's number";
  rest.remove_prefix(digits);
  if (rest.empty() || rest[0] != ' ') return "a log line without its event";
  rest.remove_prefix(1);
  const std::size_t event = Run(rest, [](char c) { return Lower(c) || c == '-'; });
  if (event == 0) return "a log line without its event";
  rest.remove_prefix(event);
  while (!rest.empty()) {
    if (rest[0] != ' ') return "a log field that does not start with a blank";
    rest.remove_prefix(1);
    const std::size_t key = Run(rest, Lower);
    // The length is tested before rest[key] is read, as the line may end in the middle of a key.
    if (key == 0 || key >= rest.size() || rest[key] != '=') return "a log field without its key";
    rest.remove_prefix(key + 1);
    if (!rest.empty() && rest[0] == '"') {
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return "a quoted log value without its end";
      rest.remove_prefix(close + 1);
      // The first quote after the opening one closes the value. In name="a"b" the value ends after
      // a, and the b that follows gives the fault away.
      if (!rest.empty() && rest[0] != ' ') return "a quote inside a quoted log value";
    } else {
      const std::size_t value = Run(rest, [](char c) { return c != ' ' && c != '"'; });
      // A key followed by a blank or by nothing fails, while "" passes as a quoted value.
      if (value == 0) return "an empty log value";
      rest.remove_prefix(value);
      if (!rest.empty() && rest[0] == '"') return "a quote inside a log word";
    }
  }
  return {};
}

void CheckLog(const std::vector<std::string>& lines) {
  int starts = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string fault = LogLineFault(line);
    if (!fault.empty()) FuzzFailure(fault + ": " + line);
    // The line has passed, so it has a blank: in "node=1 start ..." it is at 6 and the event
    // begins at 7.
    const std::size_t event = line.find(' ') + 1;
    // The blank in the pattern keeps longer event names that begin with "end" from matching. As
    // the end must be the last line, a second end makes the first one fail.
    if (line.compare(event, 4, "end ") == 0 && i + 1 != lines.size()) FuzzFailure("a log line after the end");
    if (line.compare(event, 6, "start ") == 0 && ++starts > 1) FuzzFailure("a second start in the log");
  }
}

}  // namespace skarrow::fuzz

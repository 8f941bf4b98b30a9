#include "terminal/popup.h"

#include <array>
#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "text/ascii.h"

namespace skarrow {

namespace {

std::string SubstituteName(const Door& door, std::string_view message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '@' && i + 1 < message.size() && AsciiUpper(message[i + 1]) == 'N') {
      out += door.caller.name;
      ++i;
    } else {
      out += message[i];
    }
  }
  if (out.size() > kBoxMessageLimit) out.resize(kBoxMessageLimit);
  return out;
}

}  // namespace

uint8_t PopupBox(Door& door, int column, int row, int seconds, std::string_view message) {
  const std::string text = SubstituteName(door, message);
  const int length = static_cast<int>(text.size());
  std::array<std::string, 3> lines;
  const std::string dashes(text.size(), '-');
  lines[0].append(",").append(dashes).append(".");
  lines[1].append("|").append(text).append("|");
  lines[2].append("`").append(dashes).append("'");
  // The box, length + 2 columns by 3 rows, is kept on the playfield.
  if (column < kFieldLeft) column = kFieldLeft;
  if (row < kFieldTop) row = kFieldTop;
  if (column + length + 1 > kFieldRight) column = kFieldRight - (length + 1);
  if (row + 2 > kFieldBottom) row = kFieldBottom - 2;

  // Each box keeps its own copy of what lies under it, so a box opened while
  // this one waits (a sysop key) restores its own area.
  std::array<std::string, 3> saved;
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < length + 2; ++c) saved[i] += static_cast<char>(DisplayAt(door, column + c, row + i));
    PutText(door, lines[i], column, row + i);
  }
  Redraw(door);

  uint8_t key = 0;
  if (seconds > 0) {
    door.platform.SleepMs(seconds * 1000);
  } else {
    key = WaitForKey(door);
  }

  for (int i = 0; i < 3; ++i) PutText(door, saved[i], column, row + i);
  Redraw(door);
  return key;
}

}  // namespace skarrow

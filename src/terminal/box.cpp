/*
 * Draws one-line framed messages over the playfield and takes them down again. OpenBox saves the
 * cells it covers in the Box it returns and CloseBox writes them back, so overlapping boxes must
 * be closed in reverse order of opening. ShowNotice does both around a sleep.
 */
#include "terminal/box.h"

#include "core/door.h"
#include "core/planes.h"
#include "terminal/screen.h"
#include "text/ascii.h"

namespace skarrow {

namespace {

std::string SubstituteName(const Door& door, std::string_view message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // An '@' at the end or before another character stays as it is, and the inserted name is not
    // searched for "@N" again.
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

Box OpenBox(Door& door, int column, int row, std::string_view message) {
  const std::string text = SubstituteName(door, message);
  const int length = static_cast<int>(text.size());
  std::array<std::string, 3> lines;
  const std::string dashes(text.size(), '-');
  lines[0].append(",").append(dashes).append(".");
  lines[1].append("|").append(text).append("|");
  lines[2].append("`").append(dashes).append("'");
  if (column < kFieldLeft) column = kFieldLeft;
  if (row < kFieldTop) row = kFieldTop;
  // The right border stands at column + length + 1, so a text of 10 needs a column of at most
  // kFieldRight - 11.
  if (column + length + 1 > kFieldRight) column = kFieldRight - (length + 1);
  if (row + 2 > kFieldBottom) row = kFieldBottom - 2;

  Box box{column, row, {}};
  for (int i = 0; i < 3; ++i) {
    // Each row is saved before PutText overwrites it.
    for (int c = 0; c < length + 2; ++c) box.under[i] += static_cast<char>(DisplayAt(door, column + c, row + i));
    PutText(door, lines[i], column, row + i);
  }
  Redraw(door);
  return box;
}

void CloseBox(Door& door, const Box& box) {
  for (int i = 0; i < 3; ++i) PutText(door, box.under[i], box.column, box.row + i);
  Redraw(door);
}

void ShowNotice(Door& door, int column, int row, int seconds, std::string_view message) {
  const Box box = OpenBox(door, column, row, message);
  door.platform.SleepMs(seconds * 1000);
  CloseBox(door, box);
}

}  // namespace skarrow

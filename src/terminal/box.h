#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace skarrow {

struct Door;

// What a box shows of its message (after "@N" is replaced): the rest is cut.
inline constexpr std::size_t kBoxMessageLimit = 76;

// A one-line framed message on the screens: where it stands, and what lay
// under it. Each box keeps its own copy of that, so a box opened while this
// one is up (a sysop key) puts back its own area.
struct Box {
  int column = 0;
  int row = 0;
  std::array<std::string, 3> under;
};

// Draws a box around `message` ("@N" is the caller's name) with its top left
// corner at (column, row), moved as far as it takes to keep the box, length
// + 2 columns by 3 rows, on the playfield, and sends it to both screens.
Box OpenBox(Door& door, int column, int row, std::string_view message);
// Puts back what lay under the box and sends it.
void CloseBox(Door& door, const Box& box);
// A box that stays `seconds` (> 0) and is then taken down; no key ends it.
void ShowNotice(Door& door, int column, int row, int seconds, std::string_view message);

}  // namespace skarrow

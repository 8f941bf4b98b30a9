/*
 * Calls the redraw as a plain function over a Planes value. Put fills display cells, RedrawBytes
 * turns their differences from the shadow into terminal bytes, and MarkRedrawn then records those
 * bytes as sent. The table loop checks that building the bytes leaves the shadow alone and that a
 * second build after marking is empty.
 */
#include "terminal/redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/planes.h"

namespace skarrow {
namespace {

void Put(Planes& planes, std::string_view text, int x, int y) {
  for (char c : text) planes.display[static_cast<std::size_t>(CellIndex(x++, y))] = static_cast<uint8_t>(c);
}

// The redraw needs no door: planes in, bytes out, and the planes untouched
// until MarkRedrawn records the bytes as sent.
TEST(RedrawBytes, FromThePlanesAlone) {
  struct Case {
    const char* what;
    bool inverseTopRow;
    std::vector<std::tuple<std::string, int, int>> puts;
    // Cursor positions are one-based with the row first, so column 10, row 5 appears as 6;11.
    std::string bytes;
  } cases[] = {
      {"nothing changed", false, {}, ""},
      {"a gap of six is sent again", false, {{"A", 10, 5}, {"B", 17, 5}}, "\x1b[6;11fA      B"},
      {"a gap of seven moves the cursor", false, {{"C", 10, 7}, {"D", 18, 7}}, "\x1b[8;11fC\x1b[8;19fD"},
      {"the status row in reverse video", true, {{"S", 10, 0}, {"x", 3, 5}}, "\x1b[1;11f\x1b[7mS\x1b[6;4f\x1b[0mx"},
      {"reverse video ends at the end", true, {{"Score", 1, 0}}, "\x1b[1;2f\x1b[7mScore\x1b[0m"},
      {"column 79 and row 24 stay unsent", false, {{"E", 79, 3}, {"F", 40, 24}, {"G", 78, 3}}, "\x1b[4;79fG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planes planes;
    planes.inverseTopRow = c.inverseTopRow;
    for (const auto& [text, x, y] : c.puts) Put(planes, text, x, y);
    // Copied after the puts, so the shadow comparison below can fail only through RedrawBytes
    // itself.
    const Planes before = planes;
    RedrawBuffer buffer;
    EXPECT_EQ(RedrawBytes(planes, buffer), c.bytes);
    EXPECT_EQ(planes.shadow, before.shadow);
    MarkRedrawn(planes, buffer);
    EXPECT_EQ(RedrawBytes(planes, buffer), "");
    // Row 24 and column 79 keep what the shadow held.
    EXPECT_EQ(planes.shadow[static_cast<std::size_t>(CellIndex(79, 3))], ' ');
    EXPECT_EQ(planes.shadow[static_cast<std::size_t>(CellIndex(40, 24))], ' ');
  }
}

}  // namespace
}  // namespace skarrow

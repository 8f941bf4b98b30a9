#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/planes.h"
#include "support/bundled_data.h"
#include "support/pty_harness.h"
#include "support/terminal_screen.h"

namespace skarrow {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(SKARROW_SOURCE_DIR) + "/data";

// The numbers of the bundled rooms (MAP1.TXT ...).
std::vector<int> BundledRooms() {
  std::vector<int> rooms;
  for (const auto& entry : fs::directory_iterator(kData)) {
    int number = 0;
    char tail = 0;
    if (std::sscanf(entry.path().filename().c_str(), "MAP%d.TX%c", &number, &tail) == 2 && tail == 'T') {
      rooms.push_back(number);
    }
  }
  std::sort(rooms.begin(), rooms.end());
  return rooms;
}

// A way in as --show names it under the picture.
struct WayIn {
  int fromRoom = 0;
  int door = 0;
  int x = 0;
  int y = 0;
  std::string moving;
};

bool ParseWayIn(const std::string& line, WayIn& way) {
  char moving[16] = {};
  const std::size_t at = line.find("entered from room");
  return at != std::string::npos &&
         std::sscanf(line.c_str() + at, "entered from room %d through door %d (column %d, row %d) moving %15s",
                     &way.fromRoom, &way.door, &way.x, &way.y, moving) == 5 &&
         (way.moving = moving, true);
}

// The compass word and step of the way the picture names.
struct Heading {
  const char* moving;
  const char* word;
  int dx;
  int dy;
};
constexpr Heading kHeadings[] = {{"up", "N", 0, -1},       {"down", "S", 0, 1},         {"left", "W", -1, 0},
                                 {"right", "E", 1, 0},     {"up-left", "NW", -1, -1},   {"up-right", "NE", 1, -1},
                                 {"down-left", "SW", -1, 1}, {"down-right", "SE", 1, 1}};

// A first room that sends the 'pede straight into room `to` the way the
// picture says: its start one step before an open door on the door's cell,
// moving as the picture's 'pede moved. Nothing else is in it.
std::string EntryRoom(const WayIn& way, int to) {
  const Heading* heading = nullptr;
  for (const Heading& h : kHeadings) {
    if (way.moving == h.moving) heading = &h;
  }
  if (heading == nullptr) return "";
  std::vector<std::string> rows(23, std::string(79, ' '));
  rows[static_cast<std::size_t>(way.y - 1)][static_cast<std::size_t>(way.x)] = '1';
  rows[static_cast<std::size_t>(way.y - heading->dy - 1)][static_cast<std::size_t>(way.x - heading->dx)] = 'S';
  std::string map = std::string("@START DIR=") + heading->word + "\r\n@DOOR CHAR=1 DEST=" + std::to_string(to) + "\r\n";
  for (const std::string& row : rows) map += row + "\r\n";
  return map;
}

class ShowRoom : public ::testing::TestWithParam<int> {};

// What --show draws for each bundled room is what the door itself puts on
// the screen when the 'pede enters that room. The door is played into the
// room as the picture says it is entered (room 1 at a game's start, any
// other through an open door on the same cell, moving the same way), and its
// screen is read through the same terminal as the picture's: the room as the
// door draws it before its first tick (every cell of the playfield, the head's
// cell blank), then the first tick's status line and the neck left on the
// cell where the head stood.
TEST_P(ShowRoom, EqualsTheDoorsFirstScreenOfTheRoom) {
  const int room = GetParam();
  ScratchDir dir("show-room-" + std::to_string(room));
  for (const auto& entry : fs::directory_iterator(kData)) {
    dir.Write(entry.path().filename().string(), ReadBundledFile(entry.path().filename().string()));
  }

  PtySession show(SKARROW_MAPCHECK, {"--show", std::to_string(room), dir.path()}, dir.path());
  ASSERT_EQ(show.WaitExit(20000), 0) << show.Output();
  TerminalScreen picture(40);
  picture.Feed(show.Output());
  const std::string file = "MAP" + std::to_string(room) + ".TXT";
  EXPECT_EQ(picture.Row(25), file + ": 0 errors, 0 warnings") << picture.Row(24);

  if (room == 1) {
    EXPECT_EQ(picture.Row(24), "MAP1.TXT: a game begins here, at the start marker S");
  } else {
    WayIn way;
    ASSERT_TRUE(ParseWayIn(picture.Row(24), way)) << picture.Row(24);
    const std::string entry = EntryRoom(way, room);
    ASSERT_FALSE(entry.empty()) << picture.Row(24);
    dir.Write("MAP1.TXT", entry);
  }

  // The head on the picture.
  int headX = -1;
  int headY = -1;
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      if (picture.Cell(x, y) == "@") {
        EXPECT_EQ(headX, -1) << "one head";
        headX = x;
        headY = y;
      }
    }
  }
  ASSERT_GE(headX, 0) << "the picture shows the head";

  PtySession door(SKARROW_BINARY, {"LOCAL"}, dir.path());
  ASSERT_TRUE(door.WaitForText("Enter the catacombs")) << door.ScreenText();
  door.Send(" ");
  char status[16];
  std::snprintf(status, sizeof status, "Room:%-3d", room);
  ASSERT_TRUE(door.WaitForText(status, 10000)) << door.ScreenText();
  const std::string& output = door.Output();

  // The room's first tick begins with the status line, right after the
  // room was drawn: everything before it is the room as entered.
  const std::size_t named = output.find(status);
  ASSERT_NE(named, std::string::npos);
  const std::size_t tick = output.rfind("\x1b[1;2f", named);
  ASSERT_NE(tick, std::string::npos);
  TerminalScreen entered;
  entered.Feed(std::string_view(output).substr(0, tick));
  for (int y = kFieldTop; y <= kFieldBottom; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
      const std::string expected = x == headX && y == headY ? " " : picture.Cell(x, y);
      ASSERT_EQ(entered.Cell(x, y), expected) << "door:\n" << entered.Row(y) << "\npicture:\n" << picture.Row(y);
      ASSERT_EQ(entered.Reverse(x, y), picture.Reverse(x, y));
    }
  }

  // The first tick, up to where it has drawn the head and its neck.
  TerminalScreen ticked;
  ticked.Feed(std::string_view(output).substr(0, tick));
  auto shows = [&ticked](const char* glyph) {
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
      for (int x = 0; x < kColumns; ++x) {
        if (ticked.Cell(x, y) == glyph) return true;
      }
    }
    return false;
  };
  std::size_t at = tick;
  while (at < output.size() && !(shows("@") && shows("o"))) ticked.Feed(std::string_view(output).substr(at++, 1));
  EXPECT_EQ(ticked.Cell(headX, headY), "o") << "the neck where the head stood";
  EXPECT_EQ(ticked.Row(0), picture.Row(0));
  for (int x = 0; x < kColumns; ++x) EXPECT_EQ(ticked.Reverse(x, 0), picture.Reverse(x, 0)) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(BundledRooms, ShowRoom, ::testing::ValuesIn(BundledRooms()),
                         [](const ::testing::TestParamInfo<int>& room) { return "Room" + std::to_string(room.param); });

}  // namespace
}  // namespace skarrow

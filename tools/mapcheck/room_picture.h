#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "map_check.h"
#include "text/screen_model.h"
#include "text/screen_size.h"

namespace skarrow {

// A room as the door shows it when the 'pede enters, drawn by the door's own
// code: the loader reads the map, fills the planes and draws the room (the
// clear, the status line's bar, the redraw), the room is made ready as the
// door makes it (no food, the status line, the head on its start cell), and
// the door's redraw sends what changed. The first room of a game begins at
// its start marker; any other room is entered through a door, as the walk
// from room 1 first finds one (`way`). No flag is set but by the room's own
// @START line, and the status line is that of a fresh game.
struct RoomPicture {
  bool drawn = false;  // false: the loader ended the program or did not build the room
  std::string bytes;   // everything the door sent to its screens (CP437 text and ANSI sequences)
  std::unique_ptr<ScreenModel> screen;  // the screen those bytes leave, as the door's own model of it
};

// Draws room `number` of `folder`, entered through `way` (nullptr: as the
// first room of a game).
RoomPicture DrawRoom(const std::string& folder, int number, const RoomWay* way);

// The way into room `number` a picture shows: through the first door the
// walk from room 1 found into it, walking straight in when that door lets
// one (the first way found otherwise); nullptr for room 1 (a game begins
// there) and for a room the walk never entered.
const RoomWay* FirstWayInto(const CheckResult& result, int number);

// How a picture's text reaches where it goes.
enum class Charset : uint8_t {
  Cp437,     // the bytes a BBS terminal takes: CP437
  Utf8,      // a Linux terminal in a UTF-8 locale: the glyphs as UTF-8
  EightBit,  // a terminal that is not UTF-8: CP437, with bytes 128-159 (C1 controls there) as the nearest ASCII letter
};

// Rows [firstRow, firstRow + rows) of `screen` as lines of text, each ended
// by `lineEnd`: every cell's glyph in `charset` (one CP437 lacks, or one whose
// byte would be a control, as '?') and, with `pens`, its attributes and
// colours as "ESC [ ... m" (a line that ends in another pen resets it).
// Blank cells at the end of a line are left out; nothing else but glyphs,
// pens and line ends is ever written.
std::string ScreenLines(const ScreenModel& screen, int firstRow, int rows, Charset charset, bool pens,
                        std::string_view lineEnd);

// `text` (the checker's words, which may quote bytes of a map) in `charset`,
// every control byte but none as '?': nothing in it can act on a terminal.
std::string ShownText(std::string_view text, Charset charset);

}  // namespace skarrow

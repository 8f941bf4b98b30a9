#include "room_picture.h"

#include "check_platform.h"
#include "control/game.h"
#include "core/door.h"
#include "core/player_pede.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/local_text.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace skarrow {

namespace {

// The checker's platform, keeping what the door writes to its screen.
class RecordingPlatform : public CheckPlatform {
 public:
  explicit RecordingPlatform(std::string folder) : CheckPlatform(std::move(folder)) {}
  void WriteLocal(std::string_view bytes) override { written.append(bytes); }
  std::string written;
};

// One glyph of the screen model in `charset`.
void AppendGlyph(std::string& out, char32_t glyph, Charset charset) {
  if (charset == Charset::Utf8) {
    if (glyph < 0x20 || glyph == 0x7f) glyph = '?';
    AppendUtf8(out, glyph);
    return;
  }
  const int byte = Cp437Byte(glyph);
  // The CP437 glyphs of the bytes below 32 (the smileys, the arrows) would be
  // controls to any terminal.
  if (byte < 0x20 || byte == 0x7f) {
    out += '?';
    return;
  }
  const char c = static_cast<char>(byte);
  if (charset == Charset::EightBit) {
    LocalTextMode eightBit;
    eightBit.c1Controls = true;
    out += LocalText(std::string_view(&c, 1), eightBit);
    return;
  }
  out += c;
}

}  // namespace

RoomPicture DrawRoom(const std::string& folder, int number, const RoomWay* way) {
  RoomPicture picture;
  RecordingPlatform platform(folder);
  // The door and its planes are large: kept off the stack.
  auto door = std::make_unique<Door>(platform);
  door->caller.doorMode = kLocal;
  ReadParameters(*door);
  GameState& g = door->game;
  g.room = static_cast<int16_t>(number);
  if (way != nullptr) {
    g.previousRoom = static_cast<int16_t>(way->fromRoom);
    door->player.direction = static_cast<DirectionCode>(way->direction);
    door->player.Head() = CellPos{static_cast<int16_t>(way->x), static_cast<int16_t>(way->y)};
  }
  // What the game's room loop does for a room it enters.
  SendBoth(*door, "\x1b[2J");
  g.EnterRoom();
  try {
    if (LoadMap(*door)) {
      ReadyRoom(*door);
      Redraw(*door);
      picture.drawn = true;
    }
  } catch (const CheckerExit&) {
    picture.drawn = false;
  }
  picture.bytes = std::move(platform.written);
  picture.screen = std::make_unique<ScreenModel>();
  // As the door's local console takes its bytes on a UTF-8 terminal.
  picture.screen->Feed(LocalText(picture.bytes, LocalTextMode{.utf8 = true, .crlf = true, .homeOnClear = true}));
  return picture;
}

const RoomWay* FirstWayInto(const CheckResult& result, int number) {
  if (number == 1) return nullptr;
  const RoomWay* first = nullptr;
  for (const RoomWay& way : result.ways) {
    if (way.toRoom != number) continue;
    if (first == nullptr) {
      first = &way;
    } else if (way.fromRoom != first->fromRoom || way.door != first->door) {
      continue;
    }
    // Through the same door, a 'pede that walks straight in (not across)
    // is what a player most often does.
    const auto direction = static_cast<DirectionCode>(way.direction);
    if (direction == DirectionCode::North || direction == DirectionCode::South ||
        direction == DirectionCode::East || direction == DirectionCode::West) {
      return &way;
    }
  }
  return first;
}

std::string ScreenLines(const ScreenModel& screen, int firstRow, int rows, Charset charset, bool pens,
                        std::string_view lineEnd) {
  const ScreenPen plain;
  std::string out;
  ScreenPen pen;
  for (int row = firstRow; row < firstRow + rows && row < kRows; ++row) {
    int end = kColumns;
    while (end > 0) {
      const ScreenCell& cell = screen.Cell(row, end - 1);
      if (cell.glyph != u' ' || (pens && !(cell.pen == plain))) break;
      --end;
    }
    for (int column = 0; column < end; ++column) {
      const ScreenCell& cell = screen.Cell(row, column);
      if (pens && !(cell.pen == pen)) {
        AppendScreenPen(out, cell.pen);
        pen = cell.pen;
      }
      AppendGlyph(out, cell.glyph, charset);
    }
    if (pens && !(pen == plain)) {
      out += "\x1b[0m";
      pen = plain;
    }
    out += lineEnd;
  }
  return out;
}

std::string ShownText(std::string_view text, Charset charset) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += '?';
    } else if (byte < 0x80) {
      out += c;
    } else {
      AppendGlyph(out, Cp437CodePoint(byte), charset);
    }
  }
  return out;
}

}  // namespace skarrow

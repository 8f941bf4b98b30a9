#include "engine/tick.h"

#include "core/door.h"
#include "core/event_log.h"
#include "core/planes.h"
#include "core/rules.h"
#include "engine/collision.h"
#include "engine/food_bomb.h"
#include "engine/monsters.h"
#include "engine/player.h"
#include "engine/room_items.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/ascii.h"
#include "visit/exit.h"
#include "visit/input.h"
#include "visit/popup.h"
#include "world/doors.h"

namespace skarrow {

namespace {

// The direction a key stands for, None for a key that is no direction. The
// letters form a keypad on the main keyboard: U I O / J L / M , .
DirectionCode KeyDirection(uint8_t key) {
  switch (key) {
    case '8': case 'I': return DirectionCode::North;
    case '9': case 'O': return DirectionCode::NorthEast;
    case '6': case 'L': return DirectionCode::East;
    case '3': case '.': return DirectionCode::SouthEast;
    case '2': case ',': return DirectionCode::South;
    case '1': case 'M': return DirectionCode::SouthWest;
    case '4': case 'J': return DirectionCode::West;
    case '7': case 'U': return DirectionCode::NorthWest;
    default: return DirectionCode::None;
  }
}

// Acts on one key (already in upper case). False when the caller confirmed
// the quit question.
bool ActOnKey(Door& door, uint8_t key) {
  PlayerPede& p = door.player;
  GameState& g = door.game;
  if (const DirectionCode direction = KeyDirection(key); direction != DirectionCode::None) {
    p.direction = direction;
    p.directionChosen = true;
    return true;
  }
  switch (key) {
    case ' ':
      DropBomb(door);
      break;
    case 'P':
      PopupBox(door, 27, 10, 0, " Game paused. Press a key. ");
      break;
    case 'Q':
      if (g.speed > 0) --g.speed;
      break;
    case 'W':
      if (g.speed < kMaxSpeed) ++g.speed;
      break;
    case 'R':
      PopupBox(door, 30, 12, 1, "Redrawing screen..");
      RepaintScreen(door);
      break;
    case kEscape:
    case 'Z':
      if (AsciiUpper(PopupBox(door, 28, 12, 0, " Quit Skarrowpit (Y/N)? ")) == 'Y') return false;
      break;
    default:
      // 0 (a key the read-key routine handled itself) and every other key.
      break;
  }
  return true;
}

// Nothing checks the head against the edges of the plane when a room's walls
// leave a gap there: a head that leaves the playfield comes back in on the
// opposite edge, as the search for a new room's start cell wraps too. So the
// head never stands on the status line, on the unseen row 24 or column 79,
// or outside the planes.
void WrapIntoPlayfield(CellPos& cell) {
  if (cell.x < 0) cell.x = kFieldRight;
  if (cell.x > kFieldRight) cell.x = 0;
  if (cell.y < kFieldTop) cell.y = kFieldBottom;
  if (cell.y > kFieldBottom) cell.y = kFieldTop;
}

}  // namespace

void WaitForTick(Door& door) {
  TickSchedule& s = door.ticks;
  const int64_t period = door.game.speed > 0 ? int64_t{door.game.speed} * kTickMs : kFastestTickMs;
  const int64_t now = door.platform.ClockMs();
  s.dueMs += period;
  if (!s.running || now - s.dueMs > period) s.dueMs = now + period;
  s.running = true;
  // On a caller's line the pace is also the line's: each Redraw first waits
  // (link_drain) until the screen before has left, so at speed 0 a slow line
  // sets the pace rather than piling up screens the caller has yet to see.
  door.platform.SleepUntilMs(s.dueMs);
}

void RestartTicks(Door& door) { door.ticks.running = false; }

TickResult RunTick(Door& door) {
  PlayerPede& p = door.player;
  GameState& g = door.game;

  // 1. Shift the body: entry 49 takes the head's cell, entry tail - 1 the
  // cell the tail is leaving.
  for (int i = p.tail; i <= kPlayerHead; ++i) p.segments[i - 1] = p.segments[i];

  // 2. The pace of the game: a sleep, never a spin.
  WaitForTick(door);

  // 3. The carrier.
  if (!CarrierPresent(door)) {
    SetVisitEnd(door, VisitEnd::CarrierLost);
    SendBoth(door, "\x1b[2J");
    ExitDoor(door);
  }

  // 4. Keys. KeyWaiting comes first so that it (and the time checks it runs)
  // is asked in every tick, also when the direction is already chosen.
  while (KeyWaiting(door) && !p.directionChosen) {
    if (!ActOnKey(door, AsciiUpper(ReadRoomKey(door)))) return TickResult::Quit;
  }

  // 5. Move the head.
  const Step step = DirectionStep(p.direction);
  CellPos& head = p.Head();
  head.x = static_cast<int16_t>(head.x + step.dx);
  head.y = static_cast<int16_t>(head.y + step.dy);
  WrapIntoPlayfield(head);
  p.directionChosen = false;

  // 6. Free the tail's cell before the head's cell is examined.
  CellPos& left = p.segments[p.tail - 1];
  PutDisplay(door, ' ', left.x, left.y);
  left = CellPos{};

  // 7. The head's cell; a door or a crash ends the tick here.
  ExamineHead(door);
  if (g.roomEnd != RoomEnd::Playing) return TickResult::Continue;

  // 8 - 13. Everything else in the room, then the screens.
  DrawPlayerHead(door);
  AgeAndPlaceFood(door);
  BurnFuse(door);
  StepDoors(door);
  StepEvents(door);
  StepWalls(door);
  StepMonsters(door);
  Redraw(door);
  return TickResult::Continue;
}

}  // namespace skarrow

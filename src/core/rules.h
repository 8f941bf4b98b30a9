#pragma once

#include <cstddef>
#include <cstdint>

#include "text/key_codes.h"

namespace skarrow {

// The game's rules and codes: every number that more than one part of the
// program must agree on is named here, once. The key and control codes come
// along from text/key_codes.h, where the key decoder below us can reach
// them too.

// ---- the pace of play ----
// Each tick waits speed x kTickMs; Q and W move the speed within 0..kMaxSpeed.
inline constexpr int kTickMs = 35;
// Speed 0 waits for nothing but the tick's own period of kFastestTickMs: one
// frame of a 60 Hz screen (16.7 ms), so that every cell the 'pede takes can
// still be seen, twice the pace of speed 1. With no wait at all a tick took
// about a microsecond: a million ticks a second, nothing a player can follow,
// and a whole core of the machine the BBS's other nodes share.
inline constexpr int kFastestTickMs = 17;
inline constexpr int16_t kMaxSpeed = 40;

// ---- start values ----
inline constexpr int16_t kStartSparePedes = 2;  // a game allows three 'pedes
inline constexpr int16_t kFirstRoom = 1;
inline constexpr int16_t kStartSpeed = 8;  // at a game's start and after each lost 'pede
// The caller's minutes when no drop file names them (LOCAL, or a short file).
inline constexpr int16_t kStartMinutes = 240;

// ---- directions ----
// A direction as a digit of the numeric keypad; rows count downwards. None,
// the player's direction at the program's start, makes no step, and so do 5
// and every other value.
enum class DirectionCode : uint8_t {
  None = 0,
  SouthWest = 1,
  South = 2,
  SouthEast = 3,
  West = 4,
  East = 6,
  NorthWest = 7,
  North = 8,
  NorthEast = 9,
};

// The step of a DirectionCode as (column step, row step).
struct Step {
  int dx = 0;
  int dy = 0;
};
constexpr Step DirectionStep(DirectionCode direction) {
  switch (direction) {
    case DirectionCode::SouthWest: return {-1, +1};
    case DirectionCode::South: return {0, +1};
    case DirectionCode::SouthEast: return {+1, +1};
    case DirectionCode::West: return {-1, 0};
    case DirectionCode::East: return {+1, 0};
    case DirectionCode::NorthWest: return {-1, -1};
    case DirectionCode::North: return {0, -1};
    case DirectionCode::NorthEast: return {+1, -1};
    default: return {0, 0};
  }
}

// ---- the player's 'pede ----
inline constexpr int kTeethLength = 10;  // from this length on it bites monster 'pedes
inline constexpr int kBombLength = 20;   // from this length on it can drop a bomb
// The walks to the cell a 'pede starts on (from the room's start, and into a
// room through a door) take at most this many steps.
inline constexpr int kWalkSteps = 80;

// ---- rooms ----
// Rooms 1..kScoredRooms keep their points in GameState::roomScore.
inline constexpr int kScoredRooms = 100;

// ---- the room's items and their MapPlane tags ----
// The size of each item table. A tag names an item's record: doors '0'-'4',
// walls 'a'-'j', triggers 'k'-'t', monster 'pedes 'u'-'z' (on their cells).
inline constexpr int kDoorCount = 5;
inline constexpr int kWallCount = 10;
inline constexpr int kTriggerCount = 10;
inline constexpr int kEventCount = 5;
inline constexpr int kMonsterCount = 6;

inline constexpr uint8_t kFirstDoorTag = '0';
inline constexpr uint8_t kFirstWallTag = 'a';
inline constexpr uint8_t kFirstTriggerTag = 'k';
inline constexpr uint8_t kFirstMonsterTag = 'u';

constexpr bool IsDoorTag(uint8_t tag) { return tag >= kFirstDoorTag && tag < kFirstDoorTag + kDoorCount; }
constexpr bool IsWallTag(uint8_t tag) { return tag >= kFirstWallTag && tag < kFirstWallTag + kWallCount; }
constexpr bool IsTriggerTag(uint8_t tag) {
  return tag >= kFirstTriggerTag && tag < kFirstTriggerTag + kTriggerCount;
}
constexpr bool IsMonsterTag(uint8_t tag) {
  return tag >= kFirstMonsterTag && tag < kFirstMonsterTag + kMonsterCount;
}

// The number of the record a tag of its kind names (from 0), and the tag of
// a record's number.
constexpr int DoorIndex(uint8_t tag) { return tag - kFirstDoorTag; }
constexpr int WallIndex(uint8_t tag) { return tag - kFirstWallTag; }
constexpr int TriggerIndex(uint8_t tag) { return tag - kFirstTriggerTag; }
constexpr int MonsterIndex(uint8_t tag) { return tag - kFirstMonsterTag; }
constexpr uint8_t DoorTag(std::size_t index) { return static_cast<uint8_t>(kFirstDoorTag + index); }
constexpr uint8_t WallTag(std::size_t index) { return static_cast<uint8_t>(kFirstWallTag + index); }
constexpr uint8_t TriggerTag(std::size_t index) { return static_cast<uint8_t>(kFirstTriggerTag + index); }
constexpr uint8_t MonsterTag(std::size_t index) { return static_cast<uint8_t>(kFirstMonsterTag + index); }

// ---- what the playfield shows ----
// The DisplayPlane's characters that the game gives a meaning of its own.
// The engine draws and reads them, the map loader draws the room with them,
// the map checker reads the rooms as the loader left them.
inline constexpr uint8_t kPlayerHeadChar = '@';
inline constexpr uint8_t kPlayerBodyChar = 'o';
inline constexpr uint8_t kMonsterHeadChar = 'Q';  // also what a monster placed twice leaves: a stone Q
inline constexpr uint8_t kMonsterBodyChar = 'q';
// The two walls of a layout, each shown as written; a door or wall sign
// that is one of them is as solid. Outside the planes reads as kWallChar.
inline constexpr uint8_t kWallChar = '#';
inline constexpr uint8_t kPlusWallChar = '+';
inline constexpr uint8_t kFoodChar = '^';
inline constexpr uint8_t kTreasureChar = '$';
// The bomb: the trail the body leaves, its end, the fuse burning along it,
// and the blast's cells as they go up.
inline constexpr uint8_t kTrailChar = '.';
inline constexpr uint8_t kTrailEndChar = '!';
inline constexpr uint8_t kFuseChar = '*';
inline constexpr uint8_t kBlastChar = 'X';

constexpr bool IsWallChar(uint8_t shown) { return shown == kWallChar || shown == kPlusWallChar; }
constexpr bool IsPlayerPedeChar(uint8_t shown) { return shown == kPlayerHeadChar || shown == kPlayerBodyChar; }

// What a 'pede's head crashes into, by what its cell shows: a wall, the
// player's 'pede, a monster's head, and a monster's body unless the head
// bites (the player's 'pede from kTeethLength on bites it instead).
constexpr bool CrashesHead(uint8_t shown, bool bites) {
  return IsWallChar(shown) || IsPlayerPedeChar(shown) || shown == kMonsterHeadChar ||
         (shown == kMonsterBodyChar && !bites);
}

// ---- the score file, shared by all nodes ----
// A copy that finds it held tries kLockTries times, kLockRetryMs apart.
inline constexpr int kLockTries = 6;
inline constexpr int kLockRetryMs = 2000;

// ---- pauses ----
// The usual pause: after most messages, before the GENERIC name question,
// after a bomb's drop on a locked-baud line.
inline constexpr int kPauseMs = 2000;
inline constexpr int kWatchdogPauseMs = 3000;  // after the watchdog's message at the start
inline constexpr int kErrorPauseMs = 4000;     // after a drop-file or FOSSIL error

// ---- the caller's time ----
inline constexpr int32_t kMinuteSeconds = 60;
inline constexpr int32_t kInactivitySeconds = 180;  // no key this long: back to the BBS
inline constexpr int kWarningMinutes = 5;           // minutes left at the warning
inline constexpr int kTimeNoticeSeconds = 5;        // how long the time notices stay

}  // namespace skarrow

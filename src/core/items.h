#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/flag_set.h"
#include "core/rules.h"

namespace skarrow {

struct Door;

inline constexpr std::size_t kMessageLimit = 79;
// The highest threshold a stage can have: reached only at 65535 points.
inline constexpr uint16_t kHighestThreshold = 65535;

struct DoorRecord {
  uint8_t dest = 0;
  uint8_t stage = 0;
  std::array<uint8_t, 2> sign{' ', ' '};
  std::array<uint16_t, 2> threshold{kHighestThreshold, kHighestThreshold};
  std::array<FlagCondition, 2> check{};
};

struct WallRecord {
  uint8_t stage = 0;
  std::array<uint8_t, 2> sign{' ', ' '};
  std::array<uint16_t, 2> threshold{kHighestThreshold, kHighestThreshold};
  int16_t countdown = -1;
  std::array<int16_t, 2> delay{0, 0};
  std::array<FlagCondition, 2> check{};
};

struct TriggerRecord {
  bool byPlayer = true;
  bool byCreature = true;
  uint8_t stage = 0;
  std::array<uint16_t, 2> threshold{0, kHighestThreshold};
  FlagCondition check{};
  FlagChange change{};
  std::string message;  // at most kMessageLimit characters
  uint8_t msgDelay = 0;
  uint8_t msgColumn = 0;
  uint8_t msgRow = 0;
};

struct EventRecord {
  std::array<uint16_t, 2> threshold{0, kHighestThreshold};
  uint8_t stage = 0;
  uint8_t countdown = 0;
  uint8_t delay = 0;
  uint8_t msgDelay = 0;
  int16_t foodFrequency = -1;
  FlagCondition check{};
  FlagChange change{};
  uint8_t msgColumn = 0;
  uint8_t msgRow = 0;
  std::string message;
};

struct MonsterSegment {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t under = ' ';
};

inline constexpr int kMonsterHead = 10;
inline constexpr int kMonsterSegments = kMonsterHead + 1;

struct MonsterPede {
  DirectionCode direction = DirectionCode::North;
  uint8_t first = 9;  // index of the tail segment: a length of 2
  bool eatsFood = true;
  bool bites = false;
  uint8_t wander = 0;
  uint8_t minLength = 2;
  uint16_t threshold = 0;
  uint16_t reward = 0;
  FlagCondition check{};
  FlagChange change{};
  std::array<MonsterSegment, kMonsterSegments> body{};

  int Length() const { return kMonsterSegments - first; }
};

struct RoomStart {
  int16_t x = 0;
  int16_t y = 0;
  DirectionCode direction = DirectionCode::North;
};

struct FoodSettings {
  uint8_t frequency = 0;
  uint8_t minLife = 1;
  uint8_t maxLife = 1;
};

// The item tables of the current room.
struct RoomItems {
  std::array<DoorRecord, kDoorCount> doors{};
  std::array<WallRecord, kWallCount> walls{};
  std::array<std::unique_ptr<TriggerRecord>, kTriggerCount> triggers{};
  std::array<std::unique_ptr<EventRecord>, kEventCount> events{};
  int eventCount = 0;
  std::array<std::unique_ptr<MonsterPede>, kMonsterCount> monsters{};
  RoomStart start{};
  FoodSettings food{};
};

// The reset before a map is read: food settings, start direction, every door
// and wall to its reset values, the trigger, event and monster records released.
void ResetRoomItems(Door& door);
// Releases the trigger, event and monster records and empties their tables.
void ReleaseRoomRecords(Door& door);

}  // namespace skarrow

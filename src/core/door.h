#pragma once

#include <cstdint>

#include "core/activity.h"
#include "core/caller_info.h"
#include "core/caller_keys.h"
#include "core/event_log.h"
#include "core/flag_set.h"
#include "core/food_and_bomb.h"
#include "core/game_state.h"
#include "core/items.h"
#include "core/link_settings.h"
#include "core/map_report.h"
#include "core/planes.h"
#include "core/player_pede.h"
#include "core/random.h"
#include "core/tick_schedule.h"
#include "core/time_state.h"
#include "platform/platform.h"

namespace skarrow {

// Everything one run of the program holds, passed to every operation. A test
// builds a fresh door over a fake platform in one line: Door door{fake};
struct Door {
  explicit Door(Platform& p) : platform(p) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Platform& platform;
  CallerInfo caller;
  // The number this node goes by in its log and for the sysop's monitor:
  // the BBS's own (caller.node) when it gave one, else the one the node took
  // for itself at start-up (0 when it could take none). The drop file's name
  // and the console's mode line go by caller.node alone.
  int16_t nodeNumber = 0;
  CallerKeys callerKeys;
  LinkSettings link;
  Planes planes;
  FlagNames flagNames;
  FlagSet gameFlags = 0;
  RoomItems items;
  GameState game;
  PlayerPede player;
  TickSchedule ticks;
  FoodAndBomb foodBomb;
  Random random;
  TimeState time;
  uint8_t sysopBarPage = 0;
  Activity activity = Activity::Starting;
  EventLog log;
  // Where the key reader hands the sysop's function keys F1-F6 (scan codes
  // 59-64). They are the sysop's side of the door, above the key reader, so
  // the program attaches them at its start (AttachSysopKeys); a door without
  // them passes those keys over.
  void (*functionKeys)(Door& door, uint8_t scanCode) = nullptr;
  // While the sysop types a message for the caller the COM port reads 0; the
  // caller's real port waits here (0 otherwise, also in nested entries), so
  // an exit in that time still reaches the caller's line.
  uint8_t portDuringMessage = 0;
  // The map file being read while LoadMap runs, the line being handled, and
  // where the loader's findings go besides the screen.
  MapReports mapReports;
};

}  // namespace skarrow

/*
 * Takes a snapshot of the door's state for the sysop's monitor: the caller, game and time values
 * go into a NodeReport, with the mode and activity codes turned into words. The door itself is
 * only read.
 */
#include "control/node_report.h"

#include "control/startup.h"
#include "core/door.h"

namespace skarrow {

namespace {

const char* ActivityWord(Activity activity) {
  switch (activity) {
    case Activity::Starting: return "starting";
    case Activity::Title: return "title";
    case Activity::Screens: return "screens";
    case Activity::Playing: return "playing";
    case Activity::Scores: return "scores";
    case Activity::Chat: return "chat";
    case Activity::Message: return "message";
    case Activity::Leaving: return "leaving";
  }
  return "starting";
}

}  // namespace

NodeReport DescribeNode(const Door& door) {
  NodeReport report;
  // Not caller.node: when the BBS gave no number, Startup puts the one the node took for itself
  // into nodeNumber alone.
  report.node = door.nodeNumber;
  report.mode = ModeWord(door.caller.doorMode);
  // During a message entry the port reads 0; the caller is still there.
  report.local = door.caller.comPort == 0 && door.portDuringMessage == 0;
  report.caller = door.caller.name;
  report.activity = ActivityWord(door.activity);
  report.room = door.game.room;
  report.score = door.game.score;
  report.length = door.player.Length();
  report.minutesLeft = door.caller.minutesLeft;
  report.lastKeyTime = door.time.lastInputTime;
  return report;
}

}  // namespace skarrow

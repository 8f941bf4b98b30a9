#include "control/title_menu.h"

#include <initializer_list>

#include "control/game.h"
#include "core/door.h"
#include "core/event_log.h"
#include "scores/league_scores.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "text/ascii.h"
#include "visit/exit.h"
#include "visit/input.h"
#include "visit/text_pager.h"

namespace skarrow {

namespace {

// Shows the screens in turn; a key that cut one short ends that screen only.
void ShowScreens(Door& door, std::initializer_list<const char*> names) {
  door.activity = Activity::Screens;
  for (const char* name : names) {
    // A result of 0 means no key cut the text short, so the screen is held until one comes.
    if (ShowTextFile(door, name) == 0) WaitForKey(door);
  }
}


}  // namespace

void RunTitleMenu(Door& door) {
  for (;;) {
    SendBoth(door, "\x1b[37;40m");
    door.planes.inverseTopRow = false;
    uint8_t choice = 0;
    while (choice != ' ') {
      door.activity = Activity::Title;
      choice = ShowTextFile(door, "PEDETITL.TXT");
      if (choice == 0) {
        Redraw(door);
        choice = WaitForKey(door);
      }
      choice = AsciiUpper(choice);
      if (choice == '?') {
        ShowScreens(door, {"GENINFO1.TXT", "GENINFO2.TXT", "GENINFO3.TXT"});
      } else if (choice == 'I') {
        ShowScreens(door, {"PEDEINS1.TXT", "PEDEINS2.TXT"});
      } else if (choice == 'L') {
        // Without a league, L is a key like any other: the title again.
        door.activity = Activity::Scores;
        ShowLeagueTable(door);
      } else if (choice == 'Q') {
        SetVisitEnd(door, VisitEnd::Quit);
        SendBoth(door, "\x1b[2J");
        ExitDoor(door);
      }
    }
    PlayGame(door);
  }
}

}  // namespace skarrow

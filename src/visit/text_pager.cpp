#include "visit/text_pager.h"

#include <memory>

#include "core/door.h"
#include "core/event_log.h"
#include "core/planes.h"
#include "terminal/link.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/sysop_bar.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/screen_size.h"
#include "text/text_reader.h"
#include "visit/input.h"

namespace skarrow {

namespace {

constexpr std::size_t kTextLineRead = 90;
constexpr std::size_t kTextLineShown = kColumns;  // a row of the screen
// A page holds 23 lines; "More.." then stands on row 23 by itself.
constexpr int kPageLines = 23;

}  // namespace

uint8_t ShowTextFile(Door& door, const std::string& name) {
  std::unique_ptr<InputFile> file;
  int error = 0;
  if (door.platform.OpenRead(name, Share::DenyNone, file, error) != OpenStatus::Ok) {
    const std::string message = Format("Error SF%d reading \"%s\"!", error, name.c_str());
    SendLocal(door, message);
    LogError(door, "text-screen", message);
    return 0;
  }
  TextReader reader(*file);
  ClearScreen(door);
  DrawSysopBar(door);

  uint8_t result = 0;
  int row = 0;
  std::string line;
  while (!reader.AtEnd()) {
    // Past 90 characters a line goes on as the next row; a row shows 80.
    ReadLine(reader, line, kTextLineRead, LongLine::GoOn);
    std::string shown;
    for (char c : line) {
      if (c != '\r' && c != '\n') shown += c;
    }
    if (shown.size() > kTextLineShown) shown.resize(kTextLineShown);
    PutText(door, shown, 0, row);
    link_drain(door);
    Redraw(door);
    if (KeyWaiting(door)) {
      const uint8_t key = ReadKey(door);
      if (key != 0) {
        result = key;
        break;
      }
    }
    ++row;
    if (row >= kPageLines && !reader.AtEnd()) {
      PutText(door, "More..", 0, 23);
      Redraw(door);
      WaitForKey(door);
      ClearScreen(door);
      // The clear took the sysop's bar with it; put it back for the new page.
      DrawSysopBar(door);
      row = 0;
    }
  }
  return result;
}

}  // namespace skarrow

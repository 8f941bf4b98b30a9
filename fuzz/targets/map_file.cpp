// A map file as the sysop writes it: read by the real loader on a fresh door
// (header, messages, layout), then played by a caller who answers Y to the
// loader's question and steers around. The same map stands for rooms 1-4, so
// its doors lead into it again and the entry walk runs too. The map's own
// bytes reach the screens as written; the caller's name must not.

#include <algorithm>
#include <cstddef>
#include <string>

#include "control/game.h"
#include "core/map_report.h"
#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/screen_check.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace skarrow::fuzz {
namespace {

constexpr int kBudget = 400;

// Names as a drop file may hand them over, after the reader's rule.
const char* const kNames[] = {
    "Ann\x1b]0;owned\aLee",
    "Eve\xc2",
    "M\x81ller \x8e\x99",
    "@N@n %s%n%d \\",
    "A name that runs to the full forty-two chars",
};

void CheckLoadedRoom(const Door& door) {
  for (uint8_t cell : door.planes.display) {
    if (cell == 0) FuzzFailure("a 0 in the DisplayPlane");
  }
  for (uint8_t value : door.planes.map) {
    if (value >= '5' && value <= '9') FuzzFailure("a MapPlane door without a record");
  }
  for (int x = 0; x < kColumns; ++x) {
    if (door.planes.map[static_cast<std::size_t>(x)] != kVoid) FuzzFailure("the status row is no void");
  }
  if (!InPlane(door.items.start.x, door.items.start.y)) FuzzFailure("a start outside the planes");
  if (door.items.eventCount > 5) FuzzFailure("more than five events");
  for (const auto& monster : door.items.monsters) {
    if (!monster) continue;
    if (monster->first < 1 || monster->first > kMonsterHead) FuzzFailure("a monster of impossible length");
    for (const MonsterSegment& s : monster->body) {
      if (!InPlane(s.x, s.y)) FuzzFailure("a monster segment outside the planes");
    }
  }
  for (const auto& trigger : door.items.triggers) {
    if (!trigger) continue;
    if (trigger->message.size() > kMessageLimit) FuzzFailure("a trigger message past its limit");
    if (trigger->msgColumn >= kColumns || trigger->msgRow >= kRows) FuzzFailure("a message outside the screen");
  }
  if (door.mapReports.line != 0) FuzzFailure("a line left in the reports after the load");
}

// The loader's findings as a map checker gets them: each at a line the file
// has, the layout's rows in order from 1, and the rows it lacks after them.
class ReportCheck : public MapReportSink {
 public:

  explicit ReportCheck(std::size_t lines) : lines_(static_cast<int>(lines)) {}

  void Take(const MapReport& report) override {
    // A room's findings end with its last layout row or the rows it lacks;
    // whatever comes next is the next room's.
    if (missing_ || rows_ == kLayoutRows) Reset();
    if (report.line < 0 || report.line > lines_) FuzzFailure("a finding at a line the map does not have");
    switch (report.finding) {
      case MapFinding::LayoutRow:
        if (report.number != ++rows_) FuzzFailure("a layout row out of order");
        break;
      case MapFinding::MissingRows:
        if (report.number != rows_ + 1) FuzzFailure("missing rows that are there");
        missing_ = true;
        break;
      case MapFinding::ProceedQuestion:
        if (report.line != 0 || rows_ > 0) FuzzFailure("the question at a line or after the layout");
        break;
      default:
        if (rows_ > 0) FuzzFailure("an item line's finding in the layout");
        break;
    }
  }
  // A new room starts over.
  void Reset() {
    rows_ = 0;
    missing_ = false;
  }

 private:
  int lines_;
  int rows_ = 0;
  bool missing_ = false;
};

}  // namespace
}  // namespace skarrow::fuzz

SKARROW_FUZZ_TARGET(map_file) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  const std::string map(reinterpret_cast<const char*>(data), size);
  std::string sysops = map;
  FuzzRun run(kBudget);
  for (const auto& [name, content] : Catacombs()) {
    if (name == "PEDEPARM.TXT") {
      run.fake.AddFile(name, content);
      sysops += content;
    }
  }
  for (int room = 1; room <= 4; ++room) run.fake.AddFile(Format("MAP%d.TXT", room), map);
  Door& door = run.door;
  // A line of the file is ended by LF or CR; the checker gets every finding.
  ReportCheck reports(1 + std::count(map.begin(), map.end(), '\n') + std::count(map.begin(), map.end(), '\r'));
  door.mapReports.sink = &reports;
  run.CallOnLine(InertText(kNames[size % std::size(kNames)]).substr(0, kNameLimit), kDoorSys);
  // Y for the loader's question, then steering, a bomb now and then.
  QueueCaller(run.fake, "Y", 100);
  std::string keys;
  for (int i = 0; i < 6; ++i) keys += "Y8Y6 Y2Y4Y9 Y1Y3Y7";
  QueueCaller(run.fake, keys, 450);

  run.Run([&] {
    ReadParameters(door);
    // The room entered through a door or at the start, the 'pede heading
    // somewhere, as the input's length says.
    door.game.room = 1;
    door.game.previousRoom = static_cast<int16_t>(size % 3);
    door.player.direction = static_cast<DirectionCode>(size % 10);
    door.player.Head() = {static_cast<int16_t>(size % kColumns), static_cast<int16_t>(size / kColumns % kRows)};
    if (LoadMap(door)) CheckLoadedRoom(door);
    if (door.mapReports.line != 0) FuzzFailure("a line left in the reports after the load");
    reports.Reset();
    PlayGame(door);
  });
  CheckScreens(run.fake.local, run.fake.remote, sysops);
}

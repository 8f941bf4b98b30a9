// The rooms of the bundled catacombs, loaded from data/ by the game's own
// loader and driven item by item: what their messages say must still be true
// when they are shown, and the lever of the Ossuary must open the way on.
#include <gtest/gtest.h>

#include <string>

#include "core/door.h"
#include "core/planes.h"
#include "engine/room_items.h"
#include "support/bundled_data.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/format.h"
#include "world/doors.h"
#include "world/flags.h"
#include "world/map_loader.h"

namespace skarrow {
namespace {

class Catacombs : public ::testing::Test {
 protected:
  FakePlatform fake;
  Door door{fake};

  Catacombs() {
    SetUpLocalCaller(door, "Ann");
    for (int n = 1; n <= 14; ++n) fake.AddFile(Format("MAP%d.TXT", n), ReadBundledFile(Format("MAP%d.TXT", n)));
    fake.AddFile("PEDEPARM.TXT", ReadBundledFile("PEDEPARM.TXT"));
    EXPECT_TRUE(ReadParameters(door));
  }

  // Enters `room` from room `from` (0: the start of a game) with `points`
  // already earned in it this game.
  void Enter(int room, int from, uint16_t points) {
    door.game.previousRoom = static_cast<uint8_t>(from);
    door.game.room = static_cast<uint8_t>(room);
    door.game.CurrentRoomScore() = points;
    ASSERT_TRUE(LoadMap(door));
    fake.local.clear();
  }
  // The item part of `n` ticks; the boxes they showed, in the local output.
  std::string Ticks(int n) {
    fake.local.clear();
    for (int i = 0; i < n; ++i) {
      StepDoors(door);
      StepEvents(door);
      StepWalls(door);
    }
    return fake.local;
  }
  // The player's head steps on trigger `letter` at (x, y); the boxes shown.
  std::string Step(char letter, int x, int y) {
    fake.local.clear();
    FireTrigger(door, letter - 'k', x, y, true);
    return fake.local;
  }
  bool Has(const std::string& shown, const char* text) const { return shown.find(text) != std::string::npos; }
  bool FlagSetNamed(const char* name) { return (door.gameFlags >> FlagBit(door, name) & 1u) != 0; }
  char Shown(int x, int y) const { return static_cast<char>(DisplayAt(door, x, y)); }
};

TEST_F(Catacombs, TheDropTellsOfItsGateOnlyWhileItIsShut) {
  const char* kHint = "The gate (+) opens when you have earned 40 points";
  const char* kNews = "*GRIND* The gate in the east wall swings open!";
  // Before 40 points the hint is true.
  Enter(1, 0, 0);
  Ticks(30);
  EXPECT_TRUE(Has(Step('k', 70, 12), kHint));
  EXPECT_EQ(Shown(78, 12), '+');

  // Once the gate is open the hint is not shown any more...
  Enter(1, 0, 0);
  door.game.CurrentRoomScore() = 40;
  EXPECT_TRUE(Has(Ticks(1), kNews));
  EXPECT_EQ(Shown(78, 12), ' ');
  EXPECT_FALSE(Has(Step('k', 70, 12), kHint));
  // ...nor on a return from the Ossuary, and the gate's news is old by then.
  Enter(1, 2, 40);
  const std::string shown = Ticks(30);
  EXPECT_FALSE(Has(shown, kNews)) << shown;
  EXPECT_EQ(Shown(78, 12), ' ');
  EXPECT_FALSE(Has(Step('k', 70, 12), kHint));
}

TEST_F(Catacombs, TheGrubWarrensDoorOpensWithItsNewsOnce) {
  const char* kNews = "A door in the east wall slides open.";
  Enter(4, 2, 0);
  EXPECT_FALSE(Has(Ticks(5), kNews));
  EXPECT_EQ(Shown(78, 12), '#');
  door.game.CurrentRoomScore() = 80;
  EXPECT_TRUE(Has(Ticks(1), kNews));
  EXPECT_EQ(Shown(78, 12), ' ');
  // Back from the Reliquary behind it: the door is open, nothing is news.
  Enter(4, 6, 80);
  EXPECT_FALSE(Has(Ticks(5), kNews));
  EXPECT_EQ(Shown(78, 12), ' ');
}

TEST_F(Catacombs, TheOssuarysLeverOpensBothWaysOn) {
  const char* kSealed = "This door is sealed. There must be a lever somewhere in the hall.";
  Enter(2, 1, 0);
  Ticks(10);
  // Both ways on are shut: east to the Clockwork Gallery, south to the Grub Warren.
  EXPECT_EQ(Shown(78, 5), '#');
  EXPECT_EQ(Shown(39, 23), '#');
  EXPECT_TRUE(Has(Step('m', 39, 22), kSealed));
  EXPECT_TRUE(Has(Step('l', 74, 5), kSealed));

  const std::string pulled = Step('k', 4, 3);
  EXPECT_TRUE(Has(pulled, "*CLUNK*")) << pulled;
  EXPECT_TRUE(FlagSetNamed("LEVER"));
  Ticks(1);
  EXPECT_EQ(Shown(78, 5), ' ');
  EXPECT_EQ(Shown(39, 23), ' ');

  // Coming back later, the lever has been pulled and the doors stand open.
  Enter(2, 4, 0);
  Ticks(10);
  EXPECT_EQ(Shown(78, 5), ' ');
  EXPECT_EQ(Shown(39, 23), ' ');
  EXPECT_FALSE(Has(Step('k', 4, 3), "*CLUNK*"));
  EXPECT_FALSE(Has(Step('m', 39, 22), kSealed));
  EXPECT_FALSE(Has(Step('l', 74, 5), kSealed));
}

}  // namespace
}  // namespace skarrow

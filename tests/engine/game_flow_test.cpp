#include "control/game.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/pede_fixture.h"
#include "terminal/output.h"

namespace skarrow {
namespace {

// Whole games over maps held as fake files. Rooms are one corridor on row 2.
class GameFlowTest : public PedeFixture {
 protected:
  void Map(int room, const std::string& text) { fake.AddFile(Format("MAP%d.TXT", room), text); }
  static std::string Corridor(const std::string& header, const std::string& row) {
    const std::string wall(row.size(), '#');
    return header + wall + "\n" + row + "\n" + wall + "\n";
  }
  // Keys that become available `seconds` after now.
  void FeedKeysIn(int seconds, std::string_view keys) { fake.FeedKeysAt(fake.Seconds() + seconds, keys); }
  // Plays one game to its end; the key for the closing box comes late enough
  // that nothing before takes it.
  void Play() {
    FeedKeysIn(100, "x");
    const auto exit = RunToExit([&] { PlayGame(door); });
    ASSERT_FALSE(exit.has_value()) << fake.local;
  }
  std::string ScoreFile() const { return fake.File("pedescor.dat").value_or(""); }
};

TEST_F(GameFlowTest, ThreePedesThenTheGameIsOver) {
  Map(1, Corridor("@START DIR=E\n", "#S $     #"));
  FeedKeysIn(1, "WW");  // faster in the first life: speed 10
  Play();
  EXPECT_EQ(door.game.sparePedes, -1);
  EXPECT_EQ(Count(fake.local, "| *SCREEEECH* *SPLAT* |"), 3);
  // Every 'pede starts at the start cell and crashes into the same wall.
  EXPECT_EQ(Count(fake.local, "\x1b[3;10fX"), 3);
  // Each new 'pede is two long and starts at speed 8 again.
  EXPECT_EQ(door.player.tail, 49);
  EXPECT_NE(std::find(fake.sleeps.begin(), fake.sleeps.end(), 350), fake.sleeps.end());
  const auto box = std::find(fake.sleeps.begin(), fake.sleeps.end(), 2000);
  ASSERT_NE(box, fake.sleeps.end());
  ASSERT_NE(box + 1, fake.sleeps.end());
  EXPECT_EQ(*(box + 1), 280);
  EXPECT_EQ(door.game.score, 50);
  EXPECT_NE(ScoreFile().find("50\r\nAnn who died in room 1\r\n"), std::string::npos) << ScoreFile();
  EXPECT_NE(fake.local.find("| Press a key to continue.. |"), std::string::npos);
  EXPECT_TRUE(fake.keys.empty());
}

TEST_F(GameFlowTest, AWallClosingOnThePedeCostsAPedeWithACrunch) {
  // Wall a closes in the fourth tick, while the head and neck lie on it.
  Map(1, Corridor("@START DIR=E\n@WALL CHAR=a SIGN2=# DELAY=3\n", "#S aaaaaaaaa #"));
  Play();
  EXPECT_EQ(Count(fake.local, "|*CRUNCH*|"), 1);
  // The later 'pedes run into the closed wall.
  EXPECT_EQ(Count(fake.local, "| *SCREEEECH* *SPLAT* |"), 2);
  EXPECT_EQ(Count(fake.local, "\x1b[3;4fX"), 2);
  EXPECT_EQ(door.game.sparePedes, -1);
}

TEST_F(GameFlowTest, EscapeGivesTwentyPointsForEverySegmentButTheHead) {
  struct Case {
    const char* row;
    int score;
  } cases[] = {{"#S    0#", 20}, {"#S $  0#", 170}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    fake.files.clear();
    fake.local.clear();
    Map(1, Corridor("@START DIR=E\n@DOOR CHAR=0 DEST=0\n", c.row));
    Play();
    EXPECT_EQ(door.game.score, c.score);
    EXPECT_EQ(door.game.room, 0);
    EXPECT_NE(fake.local.find("\x1b[10;30f You escaped the catacombs... "), std::string::npos);
    EXPECT_NE(ScoreFile().find(std::to_string(c.score) + "\r\nAnn who escaped from room 1\r\n"), std::string::npos);
    EXPECT_EQ(fake.local.find("SCREEEECH"), std::string::npos);
  }
}

TEST_F(GameFlowTest, RoomScoresAreClearedOnlyForRoomsAboveTheHighest) {
  door.game.roomScore[0] = 11;
  door.game.roomScore[1] = 55;
  door.game.roomScore[2] = 77;
  Map(1, Corridor("@START DIR=E\n@DOOR CHAR=1 DEST=3\n", "#S  1#"));
  Map(3, Corridor("@DOOR CHAR=2 DEST=2\n", "#      $ 2#"));
  Map(2, Corridor("@DOOR CHAR=0 DEST=0\n", "#          0#"));
  Play();
  EXPECT_EQ(door.game.roomScore[0], 0);
  EXPECT_EQ(door.game.roomScore[2], 50) << "room 3 was entered above the highest room: cleared";
  EXPECT_EQ(door.game.roomScore[1], 55) << "room 2 came after room 3: kept";
  EXPECT_EQ(door.game.highestRoom, 3);
  // The treasure of room 3 made the 'pede 7 long; it kept that length into
  // room 2 and escaped with six segments behind its head.
  EXPECT_EQ(door.game.score, 50 + 6 * 20);
  EXPECT_NE(ScoreFile().find("170\r\nAnn who escaped from room 3\r\n"), std::string::npos);
}

TEST_F(GameFlowTest, ARoomAboveOneHundredCountsInTheSpareSlot) {
  door.game.roomScore.fill(9);
  Map(1, Corridor("@START DIR=E\n@DOOR CHAR=1 DEST=150\n", "#S  1#"));
  Map(150, Corridor("@DOOR CHAR=0 DEST=0\n", "#     $ 0#"));
  Play();
  EXPECT_EQ(door.game.spareRoomScore, 50);
  EXPECT_EQ(door.game.highestRoom, 150);
  EXPECT_EQ(door.game.roomScore[0], 0);
  EXPECT_TRUE(std::all_of(door.game.roomScore.begin() + 1, door.game.roomScore.end(),
                          [](uint16_t s) { return s == 9; }));
  EXPECT_EQ(door.game.score, 50 + 6 * 20);
}

TEST_F(GameFlowTest, AQuitLeavesNoScoreAndReleasesTheRoom) {
  Map(1, Corridor("@START DIR=E\n@TRIG CHAR=k\n", "#S                                    k  #"));
  FeedKeysIn(1, "\x1by");
  const auto exit = RunToExit([&] { PlayGame(door); });
  ASSERT_FALSE(exit.has_value());
  EXPECT_FALSE(fake.File("pedescor.dat").has_value());
  EXPECT_EQ(door.items.triggers[0], nullptr);
  EXPECT_EQ(door.game.roomEnd, RoomEnd::Playing);
  EXPECT_NE(fake.local.find("| Quit Skarrowpit (Y/N)? |"), std::string::npos);
}

TEST_F(GameFlowTest, DecliningADamagedMapEndsTheGameLikeAQuit) {
  Map(1, Corridor("@START DIR=E\n@BOGUS\n", "#S     #"));
  FeedKeys("n");
  const auto exit = RunToExit([&] { PlayGame(door); });
  ASSERT_FALSE(exit.has_value());
  EXPECT_NE(fake.local.find("Proceed with game anyway (Y/N)? No"), std::string::npos);
  EXPECT_FALSE(fake.File("pedescor.dat").has_value());
  EXPECT_TRUE(fake.sleeps.empty()) << "no tick ran";
}

TEST_F(GameFlowTest, AStartWalkThatFindsNoBlankCellStaysInThePlayfield) {
  // The marker moved one step back against the old direction lands in the
  // wall, and the room's direction leads away from the room.
  door.player.direction = 6;
  Map(1, Corridor("@START DIR=W\n", "#S  #"));
  Play();
  // Each 'pede starts on the first floor cell, (1, 2), and runs into (0, 2).
  EXPECT_EQ(Count(fake.local, "\x1b[3;1fX"), 3);
  EXPECT_EQ(door.game.sparePedes, -1);
}

TEST_F(GameFlowTest, KeysTypedBeforeTheStartAreDropped) {
  Map(1, Corridor("@START DIR=E\n@DOOR CHAR=0 DEST=0\n", "#S    0#"));
  FeedKeys("2222");  // would steer the 'pede into the wall below
  Play();
  EXPECT_EQ(door.game.room, 0);
  EXPECT_EQ(door.game.score, 20);
}

}  // namespace
}  // namespace skarrow

#include "control/game.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/pede_fixture.h"
#include "text/format.h"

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

TEST_F(GameFlowTest, ALostPedeClearsItsBodyAndEveryStrayO) {
  // The 'pede crashes at (4, 2) with its neck at (3, 2); a closed door below
  // shows an "o" at (2, 3).
  Map(1, "@START DIR=E\n@DOOR CHAR=1 DEST=2 SIGN1=o SCORE=1000\n########\n#S  #  #\n# 1    #\n########\n");
  fake.markWaits = true;
  Play();
  const std::size_t box = fake.local.find("<wait 2000>");
  ASSERT_NE(box, std::string::npos) << fake.local;
  // The box is taken down (rows 1 to 3 as they were, the neck and the "o"
  // included); then the neck and the "o" are blanked and sent, before the
  // next 'pede's first tick waits.
  const std::string after = fake.local.substr(box);
  EXPECT_NE(after.find("\x1b[3;1f#  o#  #               \x1b[4;1f# o    #"), std::string::npos) << after;
  const std::string lost = "\x1b[3;4f \x1b[4;3f <wait 280>";
  const std::size_t at = after.find(lost);
  ASSERT_NE(at, std::string::npos) << after;
  EXPECT_EQ(after.find("<wait", 1), at + lost.size() - 10) << "no wait between the box and the loss";
  // Row 0's own letters are no body.
  EXPECT_EQ(Row(0).substr(1, 43), "Score:0      Length:2    Room:1    'pedes:0");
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
  // The wall had closed over the neck at (4, 2) and the head at (5, 2); after
  // the crunch the head's cell alone is blanked.
  EXPECT_EQ(Row(2).substr(3, 4), "## #") << Row(2);
}

TEST_F(GameFlowTest, TheEndOfAGameDropsWaitingKeysBeforeItsClosingBox) {
  // Three 'pedes crash within seven seconds; keys typed during the last box
  // are still waiting when the game ends.
  Map(1, Corridor("@START DIR=E\n", "#S $#"));
  const int32_t start = fake.Seconds();
  FeedKeysIn(7, "abc");
  Play();
  EXPECT_TRUE(fake.keys.empty());
  EXPECT_GE(fake.Seconds() - start, 100) << "the box waited for the key typed after the table";
  const std::size_t table = fake.local.find("Skarrowpit High Scores");
  const std::size_t box = fake.local.find(
      "\x1b[19;26f,---------------------------.\x1b[20;26f| Press a key to continue.. |"
      "\x1b[21;26f`---------------------------'");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(box, std::string::npos) << fake.local;
  EXPECT_LT(table, box);
  // The table marks the new entry, the position UpdateScores gave.
  EXPECT_NE(fake.local.find("\x1b[5m*\x1b[0m", table), std::string::npos);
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

TEST_F(GameFlowTest, TheEscapeStepByStep) {
  // The door's tick draws the head in the door at (3, 2), its neck at (2, 2).
  Map(1, Corridor("@START DIR=E\n@DOOR CHAR=0 DEST=0\n", "#S 0#"));
  fake.markWaits = true;
  Play();
  const std::string doorTick = "<wait 280>\x1b[3;2f o@";
  const std::size_t entered = fake.local.find(doorTick);
  ASSERT_NE(entered, std::string::npos) << fake.local;
  // A wait; the neck goes for 20 points (the room now reads 0), a wait; the
  // head goes, a wait; the message.
  const std::string escape =
      "<wait 280>"
      "\x1b[1;8f\x1b[7m20\x1b[1;32f0\x1b[3;3f\x1b[0m o<wait 280>"
      "\x1b[3;4f <wait 280>"
      "\x1b[10;30f You escaped the catacombs... ";
  EXPECT_EQ(fake.local.substr(entered + doorTick.size(), escape.size()), escape) << fake.local.substr(entered);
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
  fake.StepWallClock(-3600);
  const int64_t start = fake.WallSeconds();
  const auto exit = RunToExit([&] { PlayGame(door); });
  ASSERT_FALSE(exit.has_value());
  // The 'pede's start seeded the numbers with the wall clock (an hour behind
  // the clock of the waits here); a room without food drew none since.
  EXPECT_EQ(door.random.state, static_cast<uint32_t>(start));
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
  door.player.direction = DirectionCode::East;
  Map(1, Corridor("@START DIR=W\n", "#S  #"));
  Play();
  // Each 'pede starts on the first floor cell, (1, 2), and runs into (0, 2).
  EXPECT_EQ(Count(fake.local, "\x1b[3;1fX"), 3);
  EXPECT_EQ(door.game.sparePedes, -1);
}

TEST_F(GameFlowTest, APedeEnteringARoomUnfoldsFromItsHead) {
  // Seven long after the treasure, the 'pede enters room 2 at (5, 2).
  Map(1, Corridor("@START DIR=E\n@DOOR CHAR=1 DEST=2\n", "#S$ 1#"));
  Map(2, Corridor("", "#                  #"));
  fake.markWaits = true;
  Play();
  const std::string status = "Score:50     Length:7    Room:2    'pedes:2";
  const std::size_t room2 = fake.local.find(status);
  ASSERT_NE(room2, std::string::npos) << fake.local;
  // Only the head stands at the start; for six ticks the tail stays folded
  // there and nothing is blanked; in the seventh the tail leaves (5, 2).
  const std::string unfolding =
      "\x1b[3;6f\x1b[0mo@<wait 280>\x1b[3;7fo@<wait 280>\x1b[3;8fo@<wait 280>\x1b[3;9fo@<wait 280>"
      "\x1b[3;10fo@<wait 280>\x1b[3;11fo@<wait 280>\x1b[3;6f oooooo@<wait 280>";
  EXPECT_EQ(fake.local.substr(room2 + status.size(), unfolding.size()), unfolding) << fake.local.substr(room2);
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

// Two real doors sharing one door folder, as two nodes of a BBS do.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/pty_harness.h"
#include "support/score_list.h"

namespace skarrow {
namespace {

constexpr const char* kTitle = "SCORE NODES TITLE";

// The sysop at node 1's console has escaped and types a name for the
// records; node 2's player escapes meanwhile. Node 2's game goes into the
// list at its first attempt (a list held by the typist would keep it out for
// the ten seconds of its six attempts and then lose it), and node 1's follows
// at the place the list has for it once the name is in: after node 2's game
// of the same score, which is now the older one.
TEST(ScoreNodesE2e, AGameEndsOnAnotherNodeWhileTheSysopTypesAName) {
  using Clock = std::chrono::steady_clock;
  ScratchDir dir("ScoreNodesE2e");
  dir.Write("PEDETITL.TXT", std::string(kTitle) + "\r\n");
  dir.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  dir.Write("MAP1.TXT",
            "@START DIR=E\r\n"
            "@DOOR CHAR=0 DEST=0\r\n"
            "#####\r\n"
            "#S0 #\r\n"
            "#####\r\n");
  PtySession sysop(SKARROW_BINARY, {"LOCAL", "/N1"}, dir.path());
  PtySession player(SKARROW_BINARY, {"CMDLINE", "/N2", "Bea", "0", "0", "30"}, dir.path());
  ASSERT_TRUE(sysop.WaitForText(kTitle)) << sysop.ScreenText();
  ASSERT_TRUE(player.WaitForText(kTitle)) << player.ScreenText();

  sysop.Send(" ");
  ASSERT_TRUE(sysop.WaitForText("Your name, for the records:", 10000)) << sysop.ScreenText();
  sysop.Send("An");
  ASSERT_TRUE(sysop.WaitForText("Your name, for the records: An")) << sysop.ScreenText();
  player.Send(" ");
  ASSERT_TRUE(player.WaitForText("Room:1", 10000)) << player.ScreenText();
  const auto started = Clock::now();
  ASSERT_TRUE(player.WaitForText("Press a key to continue..", 15000)) << player.ScreenText();
  const auto shown = Clock::now();
  EXPECT_EQ(player.ScreenText().find("network-locked"), std::string::npos) << player.ScreenText();
  EXPECT_NE(player.Row(6).find(" 1]    20 by Bea who escaped from room 1"), std::string::npos) << player.ScreenText();
  // The 'pede is out after a tick or two; a second attempt at the list would
  // have come 2 seconds after the first.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(shown - started).count(), 2000);

  sysop.Send("n\r");
  ASSERT_TRUE(sysop.WaitForText("Press a key to continue..")) << sysop.ScreenText();
  EXPECT_NE(sysop.Row(6).find(" 1]    20 by Bea who escaped from room 1"), std::string::npos) << sysop.ScreenText();
  EXPECT_NE(sysop.Row(7).find(" 2]    20 by Ann who escaped from room 1"), std::string::npos) << sysop.ScreenText();
  EXPECT_EQ(sysop.Cell(9, 7), "*") << "the mark of the sysop's game";

  for (PtySession* node : {&sysop, &player}) {
    node->Send("x");
    ASSERT_TRUE(node->WaitForText(kTitle)) << node->ScreenText();
    node->Send("q");
    EXPECT_EQ(node->WaitExit(5000), 0);
  }
  const std::string list = dir.Read("pedescor.dat");
  EXPECT_EQ(WholeListFault(list), "");
  EXPECT_EQ(list.rfind("20\r\nBea who escaped from room 1\r\n20\r\nAnn who escaped from room 1\r\n", 0), 0u) << list;
}

}  // namespace
}  // namespace skarrow

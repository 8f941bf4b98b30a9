/*
 * Drives the title menu on a fake platform and judges it by what it leaves behind: the text on the
 * local screen, the keys not yet taken and the fake clock. The fixture readies a local caller and
 * six short screen files; each test then queues its keys and starts the menu, which must end with
 * a normal exit. The clock moves on while the menu waits, so its final value tells which key ended
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/title_menu.h"
#include "core/door.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "sysop/function_keys.h"

namespace skarrow {
namespace {

class TitleMenuTest : public ::testing::Test {
 protected:
  TitleMenuTest() {
    AttachSysopKeys(door);
    door.caller.doorMode = kLocal;
    door.caller.name = "Local user";
    StartClock(door);
    start = fake.Seconds();
    fake.AddFile("PEDETITL.TXT", "THE TITLE\nsecond title line\n");
    fake.AddFile("GENINFO1.TXT", "GEN ONE\nmore of one\n");
    fake.AddFile("GENINFO2.TXT", "GEN TWO\n");
    fake.AddFile("GENINFO3.TXT", "GEN THREE\n");
    fake.AddFile("PEDEINS1.TXT", "INS ONE\n");
    fake.AddFile("PEDEINS2.TXT", "INS TWO\n");
  }

  // Presses each key one second after the one before.
  void PressInTurn(std::string_view keys) {
    // The step comes before the feed, so the first key is due at start + 1, when the title has
    // been shown in full; a key due at start would cut the title short.
    int32_t at = start;
    for (char k : keys) fake.FeedKeysAt(++at, std::string(1, k));
  }

  void RunMenu() {
    const auto exit = RunToExit([&] { RunTitleMenu(door); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->code, 0);
  }

  // The screens' first lines in the order in which the local screen showed them.
  std::vector<std::string> ScreensShown() const {
    const std::vector<std::string> marks = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "INS ONE", "INS TWO"};
    std::vector<std::string> shown;
    std::size_t pos = 0;
    for (;;) {
      std::size_t best = std::string::npos;
      std::string which;
      for (const std::string& m : marks) {
        const std::size_t at = fake.local.find(m, pos);
        // The earliest mark wins. A mark not found gives npos, the largest size_t, so it can't
        // pass this test.
        if (at < best) {
          best = at;
          which = m;
        }
      }
      if (best == std::string::npos) return shown;
      shown.push_back(which);
      pos = best + which.size();
    }
  }

  // Must stay above door: members are built in this order, and door is built from fake.
  FakePlatform fake;
  Door door{fake};
  int32_t start = 0;
};

TEST_F(TitleMenuTest, InformationAndInstructionScreensInTurnThenQuit) {
  door.planes.inverseTopRow = true;
  // "?" opens the information and a, b, c end its three screens; "I" opens the instructions and d,
  // e end those two; z is no choice and brings the title again, hence the two titles in a row at
  // the end; q leaves.
  PressInTurn("?abc" "Ide" "z" "q");
  RunMenu();
  EXPECT_EQ(fake.local.rfind("\x1b[37;40m", 0), 0u);
  EXPECT_FALSE(door.planes.inverseTopRow);
  const std::vector<std::string> expected = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "THE TITLE", "INS ONE",
                                             "INS TWO",   "THE TITLE", "THE TITLE"};
  EXPECT_EQ(ScreensShown(), expected);
  // "Q" clears both screens and leaves without a return line in local mode.
  const std::string tail = "\x1b[2J\n\n";
  ASSERT_GE(fake.local.size(), tail.size());
  EXPECT_EQ(fake.local.substr(fake.local.size() - tail.size()), tail);
  EXPECT_EQ(fake.local.find("Returning"), std::string::npos);
  EXPECT_TRUE(fake.keys.empty());
}

TEST_F(TitleMenuTest, AKeyDuringAnInformationScreenEndsThatScreenOnly) {
  // The second key arrives together with "?", so it cuts GENINFO1 short
  // after its first line; GENINFO2 and GENINFO3 then wait for their own keys.
  fake.FeedKeysAt(start + 1, "?x");
  fake.FeedKeysAt(start + 2, "a");
  fake.FeedKeysAt(start + 3, "b");
  fake.FeedKeysAt(start + 4, "Q");
  RunMenu();
  const std::vector<std::string> expected = {"THE TITLE", "GEN ONE", "GEN TWO", "GEN THREE", "THE TITLE"};
  EXPECT_EQ(ScreensShown(), expected);
  EXPECT_EQ(fake.local.find("more of one"), std::string::npos);
}

TEST_F(TitleMenuTest, AKeyDuringTheTitleIsTheChoice) {
  fake.FeedKeys("q");
  RunMenu();
  EXPECT_EQ(fake.local.find("second title line"), std::string::npos);
  EXPECT_EQ(fake.Seconds(), start);
}

TEST_F(TitleMenuTest, AMissingTitleIsReportedAndTheMenuStillWaitsForAKey) {
  fake.files.erase("PEDETITL.TXT");
  PressInTurn("q");
  RunMenu();
  EXPECT_NE(fake.local.find("Error SF2 reading \"PEDETITL.TXT\"!"), std::string::npos);
  EXPECT_EQ(fake.Seconds(), start + 1);
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(TitleMenuTest, FunctionKeysAreNoChoice) {
  // The length 2 keeps the leading zero byte, at which a string made from the bare literal would
  // end.
  fake.FeedKeysAt(start + 1, std::string("\0\x3b", 2));  // F1: the sysop bar's next page
  fake.FeedKeysAt(start + 2, std::string("\0\x48", 2));  // cursor up: nothing
  fake.FeedKeysAt(start + 3, "q");
  RunMenu();
  EXPECT_EQ(ScreensShown(), std::vector<std::string>{"THE TITLE"});
  EXPECT_EQ(fake.Seconds(), start + 3);
}

}  // namespace
}  // namespace skarrow

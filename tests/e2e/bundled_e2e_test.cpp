#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

// The game as it ships: a scratch copy of the bundled data folder.
class BundledE2e : public ::testing::Test {
 protected:
  BundledE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARROW_SOURCE_DIR) + "/data")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      dir_.Write(entry.path().filename().string(), content.str());
    }
  }

  ScratchDir dir_;
};

TEST_F(BundledE2e, TheTitleLeadsIntoRoomOneWhereThePedeCrawls) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("Enter the catacombs")) << s.ScreenText();
  const std::string title = s.ScreenText();
  EXPECT_NE(title.find("Skarrowpit"), std::string::npos) << title;
  EXPECT_NE(title.find("Instructions"), std::string::npos) << title;
  EXPECT_NE(title.find("Quit to the BBS"), std::string::npos) << title;

  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Score:0      Length:2    Room:1    'pedes:2")) << s.ScreenText();
  EXPECT_EQ(s.Row(0), " Score:0      Length:2    Room:1    'pedes:2");
  EXPECT_TRUE(s.Reverse(1, 0));
  EXPECT_TRUE(s.Reverse(44, 0));
  // The room's frame is drawn.
  EXPECT_EQ(s.Row(1), std::string(79, '#'));
  EXPECT_EQ(s.Row(23), std::string(79, '#'));

  // The welcome box comes on the third move; by then the 'pede has left its
  // start ('S' at column 8 of row 12) heading east.
  ASSERT_TRUE(s.WaitForText("Welcome to the catacombs", 8000)) << s.ScreenText();
  const std::size_t head = s.Row(12).find('@');
  ASSERT_NE(head, std::string::npos) << s.ScreenText();
  EXPECT_GT(head, 8u) << s.ScreenText();

  // The room loaded without a complaint and without the Proceed question.
  EXPECT_EQ(s.Output().find("Unrecognized"), std::string::npos);
  EXPECT_EQ(s.Output().find("Uknown flag"), std::string::npos);
  EXPECT_EQ(s.Output().find("Proceed with game anyway"), std::string::npos);

  // Keys wait while the welcome boxes are shown; then Z asks to quit.
  s.Send("z");
  ASSERT_TRUE(s.WaitForText("Quit Skarrowpit (Y/N)?", 15000)) << s.ScreenText();
  s.Send("y");
  ASSERT_TRUE(s.WaitForText("Enter the catacombs")) << s.ScreenText();
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
}

TEST_F(BundledE2e, TheInstructionAndInformationScreensShow) {
  PtySession s(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(s.WaitForText("Enter the catacombs")) << s.ScreenText();
  const std::pair<const char*, const char*> steps[] = {
      {"i", "HOW TO PLAY SKARROWPIT"}, {"x", "At 10 segments your 'pede grows TEETH"},
      {"x", "Enter the catacombs"},    {"?", "ABOUT SKARROWPIT"},
      {"x", "THE HIGH SCORES"},        {"x", "FOR SYSOPS: WRITING ROOMS"},
      {"x", "Enter the catacombs"},
  };
  for (const auto& [key, text] : steps) {
    SCOPED_TRACE(std::string("after '") + key + "' expecting " + text);
    s.Send(key);
    ASSERT_TRUE(s.WaitForText(text)) << s.ScreenText();
  }
  s.Send("q");
  EXPECT_EQ(s.WaitExit(5000), 0);
}

}  // namespace
}  // namespace skarrow

/*
 * Covers flag names from the parameters file to the bits they change. ReadParameters numbers the
 * names in file order from 1, and the parsers turn lists of those names into masks for conditions
 * and changes. Bit 0 collects names that were not defined, which are also reported locally. Since
 * the parsers look names up in the door, each test defines its flags before it parses a list.
 */
#include "world/flags.h"

#include <gtest/gtest.h>

#include <string>

#include "core/door.h"
#include "support/fake_platform.h"
#include "terminal/output.h"

namespace skarrow {
namespace {

class FlagsTest : public ::testing::Test {
 protected:
  FakePlatform fake;
  Door door{fake};

  bool ReadParametersFromText(const std::string& text) {
    fake.AddFile("PEDEPARM.TXT", text);
    return ReadParameters(door);
  }
  // The order of the names matters: the first becomes flag 1, the second flag 2.
  void Define(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) text += std::string("@DEFFLAG ") + name + "\n";
    ASSERT_TRUE(ReadParametersFromText(text));
  }
  // Starts from the given flags each time, so calls do not build on one another.
  FlagSet AfterChange(FlagSet flags, const char* list) {
    door.gameFlags = flags;
    ApplyChange(door, ParseChange(door, list));
    return door.gameFlags;
  }
};

// These masks fit tests that define GATE first and KEY second.
constexpr FlagSet kGate = 1u << 1;
constexpr FlagSet kKey = 1u << 2;

TEST_F(FlagsTest, ConditionsFromLists) {
  Define({"GATE", "KEY"});
  const FlagCondition c = ParseCondition(door, "GATE|!KEY");
  EXPECT_EQ(c.mustSet, kGate);
  EXPECT_EQ(c.mustClear, kKey);
  EXPECT_EQ(ParseCondition(door, "~KEY").mustClear, kKey);  // '~' is '!'
  // Inverting has no meaning in a condition, so the entry asks for nothing.
  const FlagCondition toggled = ParseCondition(door, "^GATE");
  EXPECT_EQ(toggled.mustSet | toggled.mustClear, 0u);

  door.gameFlags = kGate;
  EXPECT_TRUE(ConditionHolds(door, c));
  door.gameFlags = kGate | kKey;
  EXPECT_FALSE(ConditionHolds(door, c));
  door.gameFlags = 0;
  EXPECT_FALSE(ConditionHolds(door, c));
  // An empty condition has both masks at zero and holds whatever the flags are.
  for (FlagSet flags : {0u, 0xFFFFFFFFu, kKey}) {
    door.gameFlags = flags;
    EXPECT_TRUE(ConditionHolds(door, FlagCondition{}));
  }
}

TEST_F(FlagsTest, ChangesSetThenClearThenInvert) {
  Define({"GATE", "KEY"});
  EXPECT_EQ(AfterChange(0, "^GATE"), kGate);
  EXPECT_EQ(AfterChange(kGate, "^GATE"), 0u);
  // The order in the list does not count. Here the clear comes after the set and leaves 0; in the
  // next line the invert comes last and turns the cleared bit on again.
  EXPECT_EQ(AfterChange(0, "GATE|!GATE"), 0u);
  EXPECT_EQ(AfterChange(kGate, "!GATE|^GATE"), kGate);
  EXPECT_EQ(AfterChange(0, "|GATE||KEY|"), AfterChange(0, "GATE|KEY"));
  EXPECT_EQ(AfterChange(kKey | 1u << 7, ""), kKey | 1u << 7);
  // Empty entries between bars are skipped, not looked up as unknown names.
  EXPECT_EQ(fake.local, "");
}

TEST_F(FlagsTest, UnknownNamesShareBitZeroAndAreReported) {
  Define({"GATE"});
  FlagSet set, clear, toggle;
  ParseFlagList(door, "GATE!X|nope|!Other", set, clear, toggle);
  // Two unknown names without a mark both give bit 0, and the one with a leading mark puts bit 0
  // in the clear mask.
  EXPECT_EQ(set, 1u);  // a mark counts only at the start of an entry
  EXPECT_EQ(clear, 1u);
  EXPECT_EQ(toggle, 0u);
  EXPECT_EQ(fake.local, "**Uknown flag \"GATE!X\"\n**Uknown flag \"nope\"\n**Uknown flag \"Other\"\n");
  EXPECT_EQ(FlagBit(door, "gate"), 1);
}

TEST_F(FlagsTest, EachNameChangesOnlyItsOwnBit) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "@DEFFLAG F" + std::to_string(i) + "\n";
  ASSERT_TRUE(ReadParametersFromText(text));
  EXPECT_EQ(AfterChange(0, "F14"), 1u << 14);
  EXPECT_EQ(AfterChange(0, "F20"), 1u << 20);
  EXPECT_EQ(AfterChange(0xFFFFFFFFu, "!F20"), ~(1u << 20));
}

TEST_F(FlagsTest, ParametersFileLines) {
  ASSERT_TRUE(ReadParametersFromText(
      "; the flags of the catacombs\r\n"
      "@DEFFLAG GATE\r\n"
      "   @deFFlag   key_found   trailing words\r\n"
      "DEFFLAG NOTME\r\n"
      "@DEFFLAG\r\n"
      "@DEFFLAG GATE\r\n"
      "@DEFFLAG A_NAME_LONGER_THAN_NINETEEN\r\n"
      "@DEFFLAGX NOTME\r\n"));
  // The counted lines are GATE, key_found, the one without a name, the second GATE and the long
  // name. The comment, the line without the at sign and the misspelt keyword are passed over.
  ASSERT_EQ(door.flagNames.count, 5u);
  EXPECT_EQ(FlagBit(door, "GATE"), 1);  // the first definition counts
  EXPECT_EQ(FlagBit(door, "KEY_FOUND"), 2);
  EXPECT_EQ(door.flagNames.names[2], "");  // uses up flag 3, and no list can name it
  EXPECT_EQ(FlagBit(door, "a_name_longer_than_nineteen"), 5);
  fake.local.clear();
  // The lookup of an empty name gives 0 although an empty entry is stored as flag 3.
  EXPECT_EQ(FlagBit(door, ""), 0);
  EXPECT_EQ(FlagBit(door, "NOTME"), 0);
  EXPECT_EQ(fake.local, "**Uknown flag \"\"\n**Uknown flag \"NOTME\"\n");
}

TEST_F(FlagsTest, OnlyThirtyTwoNamesAndTheThirtySecondHasNoBitOfItsOwn) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "@DEFFLAG N" + std::to_string(i) + "\n";
  ASSERT_TRUE(ReadParametersFromText(text));
  EXPECT_EQ(door.flagNames.count, 32u);
  EXPECT_EQ(AfterChange(0, "N31"), 1u << 31);
  // The number 32 is one past the highest bit of the set, so the change below lands on bit 0.
  EXPECT_EQ(FlagBit(door, "N32"), 32);
  EXPECT_EQ(AfterChange(0, "N32"), 1u);  // bit 0, with the undefined names
  fake.local.clear();
  EXPECT_EQ(FlagBit(door, "N33"), 0);
  EXPECT_EQ(fake.local, "**Uknown flag \"N33\"\n");
}

TEST_F(FlagsTest, AnOverlongLineHasItsRestDropped) {
  // If the rest were read as a line of its own, HIDDEN would be defined, because leading spaces
  // before the keyword are allowed.
  ASSERT_TRUE(ReadParametersFromText("; " + std::string(90, '-') + " @DEFFLAG HIDDEN\n@DEFFLAG SHOWN\n"));
  ASSERT_EQ(door.flagNames.count, 1u);
  EXPECT_EQ(door.flagNames.names[0], "SHOWN");
}

TEST_F(FlagsTest, MissingParametersFileIsReportedAndTheCountStartsAgain) {
  Define({"OLD"});
  fake.files.clear();
  fake.sleeps.clear();
  fake.local.clear();
  EXPECT_FALSE(ReadParameters(door));
  EXPECT_EQ(fake.local, "\nError 2 reading parameters file \".\\PEDEPARM.TXT\"!\n");
  EXPECT_EQ(fake.sleeps, std::vector<int>{2000});
  // The count is reset even though the read failed, so OLD is gone.
  EXPECT_EQ(door.flagNames.count, 0u);

  fake.failWith["PEDEPARM.TXT"] = 13;
  fake.local.clear();
  EXPECT_FALSE(ReadParameters(door));
  EXPECT_EQ(fake.local, "\nError 13 reading parameters file \".\\PEDEPARM.TXT\"!\n");
}

TEST(NextTokenTest, CutsTokensOffTheFront) {
  std::string line = "  @DOOR  CHAR=1\tX \n";
  std::string token;
  // The return value is the token's length. The delimiters after the token stay in the line, while
  // the line feed at the end is dropped.
  EXPECT_EQ(NextToken(line, token, ' '), 5u);
  EXPECT_EQ(token, "@DOOR");
  EXPECT_EQ(line, "  CHAR=1\tX ");
  // Only the given delimiter splits, so the tab stays inside the token and counts as one of its
  // eight characters.
  EXPECT_EQ(NextToken(line, token, ' '), 8u);
  EXPECT_EQ(token, "CHAR=1\tX");
  EXPECT_EQ(NextToken(line, token, ' '), 0u);
  EXPECT_EQ(token, "");

  std::string list = "||A||B|";
  EXPECT_EQ(NextToken(list, token, '|'), 1u);
  EXPECT_EQ(token, "A");
  EXPECT_EQ(list, "||B|");
}

}  // namespace
}  // namespace skarrow

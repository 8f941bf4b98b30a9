/*
 * Checks what the map loader reports to a MapReportSink while it reads a map. The fixture hooks a
 * Keeper into the door, LoadMapFromText runs the loader on a text, and the Keeper stores the
 * findings in the order they arrive. The tests then compare the whole list, so a missing, extra or
 * reordered finding fails.
 */
#include "world/map_findings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "world/map_fixture.h"

namespace skarrow {

// A finding as a sink keeps it.
struct Kept {
  MapFinding finding;
  MapSection section;
  // Counts the lines of the map text from 1, comments and message lines included; 0 where the
  // finding belongs to no single line, as with MissingRows.
  int line;
  // Its meaning depends on the finding: an item's index from 0, a layout row from 1, the value of
  // a refused CHAR, or the first missing row.
  int number;
  std::string text;
  bool operator==(const Kept&) const = default;
};

// Lets a failed comparison print readable entries; the enums are written as their numbers.
std::ostream& operator<<(std::ostream& out, const Kept& k) {
  return out << "{finding " << static_cast<int>(k.finding) << ", section " << static_cast<int>(k.section)
             << ", line " << k.line << ", number " << k.number << ", \"" << k.text << "\"}";
}

namespace {

class Keeper : public MapReportSink {
 public:
  // The text is copied into a string of its own, so a kept finding does not depend on the report
  // after the call.
  void Take(const MapReport& r) override { kept.push_back({r.finding, r.section, r.line, r.number, std::string(r.text)}); }
  std::vector<Kept> kept;
};

class MapReportTest : public MapFixture {
 protected:
  MapReportTest() {
    // GATE is the one flag defined here, so that NOPE in the first test is unknown beside a known
    // one.
    DefineFlags({"GATE"});
    door.mapReports.sink = &keeper;
  }
  Keeper keeper;
};

using F = MapFinding;
using S = MapSection;

TEST_F(MapReportTest, EveryFindingReachesTheSinkWithItsLine) {
  // Answers the Proceed question, which the unrecognized entries bring up.
  fake.FeedKeys("Y");
  ASSERT_TRUE(LoadMapFromText(
      "; line 1\n"
      "@TRIG CHAR=k MSG=2 BOGUS=1\n"
      "message one\n"
      "message two\n"
      "@WALL CHAR=c FOO=1 sign1= SIGN2=+\n"
      "@START SETFLAGS1=GATE|NOPE\n"
      "@DOOR SIGN1=# CHAR=1\n"
      "@door char=7\n"
      "@MPEDE CHAR=A\n"
      "@EVENT\n"
      "@WHAT x\n"
      "#\n"
      "# #",
      3));
  const std::vector<Kept> expected = {
      {F::Item, S::Trig, 2, 0, ""},
      {F::UnknownOption, S::Trig, 2, 0, "BOGUS=1"},
      {F::Item, S::Wall, 5, 2, ""},
      {F::UnknownOption, S::Wall, 5, 0, "FOO=1"},
      {F::EmptySign, S::Wall, 5, 0, "sign1="},
      {F::Item, S::Start, 6, 0, ""},
      {F::UnknownFlag, S::None, 6, 0, "NOPE"},
      {F::NoCharOption, S::Door, 7, 0, ""},
      {F::CharOutOfRange, S::Door, 8, 7, "7"},
      {F::CharOutOfRange, S::Mpede, 9, 0, "A"},
      {F::Item, S::Event, 10, 0, ""},
      {F::UnknownItem, S::None, 11, 0, "@WHAT"},
      {F::ProceedQuestion, S::None, 0, 0, ""},
      {F::LayoutRow, S::None, 12, 1, "#"},
      {F::LayoutRow, S::None, 13, 2, "# #"},
      {F::MissingRows, S::None, 0, 3, ""},
  };
  // Empty signs, missing or refused CHARs and layout rows appear in this list but not in the
  // screen text checked below.
  EXPECT_EQ(keeper.kept, expected);
  // The screens show what they always showed.
  EXPECT_EQ(fake.local.substr(0, fake.local.find("Yes")),
            "\x1b[2J-*- Unrecognized TRIG option \"BOGUS=1\"\n-*- Unrecognized WALL option \"FOO=1\"\n"
            "**Uknown flag \"NOPE\"\n-*- Unrecognized item \"@WHAT\" in map \"MAP3.TXT\"\n"
            "\nProceed with game anyway (Y/N)? ");
}

// The third case has two rows of 90 characters: the first is reported whole, the second as 81. The
// 9 left over do not become a row, since row 3 is still the first one missing.
TEST_F(MapReportTest, TheLayoutAndItsEnd) {
  struct Case {
    const char* what;
    std::string map;
    std::vector<Kept> expected;
  } cases[] = {
      {"the file ends inside the header", "@START\n@EVENT", {
           {F::Item, S::Start, 1, 0, ""},
           {F::Item, S::Event, 2, 0, ""},
           {F::MissingRows, S::None, 0, 1, ""},
       }},
      {"a blank line is a row; a sixth event is an unknown item of its own kind",
       "@EVENT\n@EVENT\n@EVENT\n@EVENT\n@EVENT\n@event\n\n#\r\n", {
           {F::Item, S::Event, 1, 0, ""},
           {F::Item, S::Event, 2, 1, ""},
           {F::Item, S::Event, 3, 2, ""},
           {F::Item, S::Event, 4, 3, ""},
           {F::Item, S::Event, 5, 4, ""},
           {F::UnknownItem, S::Event, 6, 0, "@event"},
           {F::ProceedQuestion, S::None, 0, 0, ""},
           {F::LayoutRow, S::None, 7, 1, ""},
           {F::LayoutRow, S::None, 8, 2, "#"},
           {F::MissingRows, S::None, 0, 3, ""},
       }},
      {"a row is reported as the loader read it", std::string(90, 'x') + "\n" + std::string(90, 'y') + "\n", {
           {F::LayoutRow, S::None, 1, 1, std::string(90, 'x')},
           {F::LayoutRow, S::None, 2, 2, std::string(81, 'y')},
           {F::MissingRows, S::None, 0, 3, ""},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keeper is shared by all cases, so the previous findings must go first.
    keeper.kept.clear();
    fake.FeedKeys("Y");  // for the Proceed question, where it is asked
    ASSERT_TRUE(LoadMapFromText(c.map));
    EXPECT_EQ(keeper.kept, c.expected);
  }

  std::string full;
  for (int row = 1; row <= 25; ++row) full += "#\n";
  keeper.kept.clear();
  ASSERT_TRUE(LoadMapFromText(full));
  ASSERT_EQ(keeper.kept.size(), 24u);  // 24 rows, none missing, the 25th line unread
  EXPECT_EQ(keeper.kept.back(), (Kept{F::LayoutRow, S::None, 24, 24, "#"}));
}

}  // namespace
}  // namespace skarrow

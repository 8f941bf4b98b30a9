#include "core/rules.h"

#include <gtest/gtest.h>

namespace skarrow {
namespace {

// Each MapPlane value belongs to at most one kind of item, and the edges of
// each range are where a slip would show: the last tag of a kind and the
// character right after it.
TEST(MapTags, EachKindHasItsRangeAndNumbers) {
  enum Kind { None, Door, Wall, Trigger, Monster };
  struct Case {
    char tag;
    Kind kind;
    int index;
  } cases[] = {{'/', None, 0},    {'0', Door, 0},    {'4', Door, 4},     {'5', None, 0},    {'9', None, 0},
               {'`', None, 0},    {'a', Wall, 0},    {'j', Wall, 9},     {'k', Trigger, 0}, {'t', Trigger, 9},
               {'u', Monster, 0}, {'z', Monster, 5}, {'{', None, 0},     {'A', None, 0},    {'S', None, 0},
               {' ', None, 0},    {'#', None, 0},    {'\0', None, 0},    {'\xe1', None, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << static_cast<int>(static_cast<uint8_t>(c.tag)));
    const auto tag = static_cast<uint8_t>(c.tag);
    EXPECT_EQ(IsDoorTag(tag), c.kind == Door);
    EXPECT_EQ(IsWallTag(tag), c.kind == Wall);
    EXPECT_EQ(IsTriggerTag(tag), c.kind == Trigger);
    EXPECT_EQ(IsMonsterTag(tag), c.kind == Monster);
    switch (c.kind) {
      case Door:
        EXPECT_EQ(DoorIndex(tag), c.index);
        EXPECT_EQ(DoorTag(static_cast<std::size_t>(c.index)), tag);
        break;
      case Wall:
        EXPECT_EQ(WallIndex(tag), c.index);
        EXPECT_EQ(WallTag(static_cast<std::size_t>(c.index)), tag);
        break;
      case Trigger:
        EXPECT_EQ(TriggerIndex(tag), c.index);
        EXPECT_EQ(TriggerTag(static_cast<std::size_t>(c.index)), tag);
        break;
      case Monster:
        EXPECT_EQ(MonsterIndex(tag), c.index);
        EXPECT_EQ(MonsterTag(static_cast<std::size_t>(c.index)), tag);
        break;
      case None:
        break;
    }
  }
}

}  // namespace
}  // namespace skarrow

#include "core/rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace skarrow {
namespace {

// Each MapPlane value belongs to at most one kind of item, and the edges of
// each range are where a slip would show: the last tag of a kind and the
// character right after it.
TEST(MapTags, EachKindHasItsRangeAndNumbers) {
  struct Kind {
    const char* name;
    bool (*is)(uint8_t);
    int (*index)(uint8_t);
    uint8_t (*tag)(std::size_t);
  };
  const std::array<Kind, 4> kinds{{{"door", IsDoorTag, DoorIndex, DoorTag},
                                   {"wall", IsWallTag, WallIndex, WallTag},
                                   {"trigger", IsTriggerTag, TriggerIndex, TriggerTag},
                                   {"monster", IsMonsterTag, MonsterIndex, MonsterTag}}};
  constexpr int kNone = -1;
  struct Case {
    char tag;
    int kind;  // into `kinds`
    int index;
  } cases[] = {{'/', kNone, 0}, {'0', 0, 0},     {'4', 0, 4},     {'5', kNone, 0}, {'9', kNone, 0},
               {'`', kNone, 0}, {'a', 1, 0},     {'j', 1, 9},     {'k', 2, 0},     {'t', 2, 9},
               {'u', 3, 0},     {'z', 3, 5},     {'{', kNone, 0}, {'A', kNone, 0}, {'S', kNone, 0},
               {' ', kNone, 0}, {'#', kNone, 0}, {'\0', kNone, 0}, {'\xe1', kNone, 0}};
  for (const Case& c : cases) {
    const auto tag = static_cast<uint8_t>(c.tag);
    for (int k = 0; k < static_cast<int>(kinds.size()); ++k) {
      const Kind& kind = kinds[static_cast<std::size_t>(k)];
      SCOPED_TRACE(testing::Message() << "tag " << static_cast<int>(tag) << ", " << kind.name);
      EXPECT_EQ(kind.is(tag), c.kind == k);
      if (c.kind != k) continue;
      EXPECT_EQ(kind.index(tag), c.index);
      EXPECT_EQ(kind.tag(static_cast<std::size_t>(c.index)), tag);
    }
  }
}

}  // namespace
}  // namespace skarrow

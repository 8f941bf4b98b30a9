/*
 * Checks that Format fills in printf-style arguments and returns the whole result, here 601
 * characters long.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

TEST(Format, ProducesLongTextsWhole) {
  EXPECT_EQ(Format("\x1b[%d;%df", 1, 11), "\x1b[1;11f");
  const std::string long_text(600, 'x');
  EXPECT_EQ(Format("%s!", long_text.c_str()), long_text + "!");
}

}  // namespace
}  // namespace skarrow

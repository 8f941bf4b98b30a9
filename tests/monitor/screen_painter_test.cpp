#include "screen_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "text/screen_model.h"

namespace skarrow {
namespace {

// What the sysop's terminal gets for a node that wrote `bytes`, after the
// first paint of an empty screen.
std::string PaintAfter(ScreenPainter& painter, ScreenModel& model, const std::string& bytes) {
  model.Feed(bytes);
  return painter.Paint(model);
}

TEST(ScreenPainter, TextWithShortGapsReachesTheTerminalWhole) {
  struct Case {
    const char* written;
    const char* painted;
  };
  const Case cases[] = {
      // Words a blank apart: the blanks are written, not jumped over.
      {"\x1b[17;20fEnter the catacombs", "\x1b[17;20HEnter the catacombs"},
      // A gap of a move's length or more is jumped.
      {"\x1b[3;1fab\x1b[3;20fcd", "\x1b[3;1Hab\x1b[3;20Hcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ScreenModel model;
    ScreenPainter painter(/*utf8=*/true);
    painter.Paint(model);
    const std::string painted = PaintAfter(painter, model, c.written);
    EXPECT_EQ(painted, c.painted);
  }
}

}  // namespace
}  // namespace skarrow

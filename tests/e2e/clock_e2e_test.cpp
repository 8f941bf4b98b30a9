#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

// The stamp of a file log's line ("2024-05-01T12:34:56+0000 ..."), in
// seconds since 1970.
int64_t StampOf(const std::string& line) {
  std::tm t{};
  if (::strptime(line.c_str(), "%Y-%m-%dT%H:%M:%S%z", &t) == nullptr) return -1;
  return static_cast<int64_t>(::timegm(&t)) - t.tm_gmtoff;
}

class ClockE2e : public ::testing::Test {
 protected:
  ClockE2e() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    dir_.Write("PEDETITL.TXT", "CLOCK TITLE\r\npress space\r\n");
    dir_.Write("PEDEPARM.TXT", "@DEFFLAG GATE\r\n");
  }

  ScratchDir dir_;
};

// The wall clock is stepped (libfaketime, which leaves the clocks that never
// step alone: DONT_FAKE_MONOTONIC) two hours forward while the door waits at
// the title: the next key is a key, not three minutes without one. An hour
// back, the door goes on too. The log's stamps follow the wall clock.
TEST_F(ClockE2e, AStepOfTheWallClockEndsNoVisit) {
  const std::string fakeTime = FakeTimeLibrary();
  if (fakeTime.empty()) GTEST_SKIP() << "no libfaketime: apt-get install libfaketime";
  dir_.Write("faketime.rc", "+0\n");
  const char* asan = std::getenv("ASAN_OPTIONS");
  PtySession door(SKARROW_BINARY, {"LOCAL"}, dir_.path(), PtySession::Console::Utf8,
                  {"LD_PRELOAD=" + fakeTime, "FAKETIME_TIMESTAMP_FILE=" + dir_.path() + "/faketime.rc",
                   "FAKETIME_NO_CACHE=1", "DONT_FAKE_MONOTONIC=1", "TZ=UTC",
                   "SKARROW_LOG=" + dir_.path() + "/door.log",
                   std::string("ASAN_OPTIONS=") + (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                       "verify_asan_link_order=0"});
  ASSERT_TRUE(door.WaitForText("press space")) << door.ScreenText();
  for (const char* step : {"+7200\n", "-3600\n"}) {
    SCOPED_TRACE(step);
    dir_.Write("faketime.rc", step);
    door.Send("x");  // the title shows again
    door.Pump(1000);
    EXPECT_EQ(door.ScreenText().find("No user input"), std::string::npos) << door.ScreenText();
    EXPECT_EQ(door.Row(0), "CLOCK TITLE") << door.ScreenText();
  }
  door.Send("q");
  EXPECT_EQ(door.WaitExit(5000), 0);

  std::istringstream log(dir_.Read("door.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u) << dir_.Read("door.log");
  EXPECT_NE(lines.back().find("end reason=quit"), std::string::npos) << lines.back();
  const int64_t stepped = StampOf(lines.back()) - StampOf(lines.front());
  EXPECT_GE(stepped, -3600);
  EXPECT_LT(stepped, -3590) << lines.front() << "\n" << lines.back();
}

}  // namespace
}  // namespace skarrow

#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_harness.h"

namespace skarrow {
namespace {

using Clock = std::chrono::steady_clock;

// A room without walls: the 'pede runs east along row 4 for ever, its head
// coming back in on the other edge, and draws one head ("@") each tick.
constexpr char kRunway[] = "@START DIR=E\r\n\r\n\r\n\r\nS\r\n";

// The door's time on the CPU, in nanoseconds.
int64_t CpuNs(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t ns = -1;
  in >> ns;
  return ns;
}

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
    dir_.Write("MAP1.TXT", kRunway);
  }

  struct Pace {
    int ticks = 0;
    double ms = 0;     // how long they were watched
    double cpu = 0;    // the door's share of one core meanwhile
    double Period() const { return ticks > 0 ? ms / ticks : 0; }
  };

  // Counts the heads the door draws in `ms` of real time.
  static Pace Watch(PtySession& door, int ms) {
    const auto count = [&door] { return std::count(door.Output().begin(), door.Output().end(), '@'); };
    door.Pump(50);
    const auto before = count();
    const int64_t cpuBefore = CpuNs(door.Pid());
    const auto start = Clock::now();
    door.Pump(ms);
    Pace pace;
    pace.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    pace.ticks = static_cast<int>(count() - before);
    pace.cpu = static_cast<double>(CpuNs(door.Pid()) - cpuBefore) / 1e6 / pace.ms;
    return pace;
  }

  ScratchDir dir_;
};

// A short run of the real door: at speed 1 the ticks come every 35 ms, and
// speed 0 (one more Q) runs at a bounded pace, at a small cost. (The bounds
// are wide, for a loaded machine and a sanitized build; bench/tick_pace.sh
// measures the pace itself.)
TEST_F(ClockE2e, TheTicksKeepTheirPaceAndSpeedZeroHasAFloor) {
  PtySession door(SKARROW_BINARY, {"LOCAL"}, dir_.path());
  ASSERT_TRUE(door.WaitForText("press space")) << door.ScreenText();
  door.Send(" ");
  ASSERT_TRUE(door.WaitForText("Room:1")) << door.ScreenText();
  door.Send("QQQQQQQ");  // from speed 8 to 1
  door.Pump(400);
  const Pace one = Watch(door, 1500);
  EXPECT_GT(one.Period(), 30.0) << one.ticks << " ticks in " << one.ms << " ms";
  EXPECT_LT(one.Period(), 45.0) << one.ticks << " ticks in " << one.ms << " ms";

  door.Send("Q");  // speed 0
  door.Pump(200);
  const Pace zero = Watch(door, 1500);
  // 17 ms a tick: about 88 in 1.5 s.
  EXPECT_GT(zero.ticks, 20);
  EXPECT_LT(zero.ticks, 115) << "in " << zero.ms << " ms";
  EXPECT_LT(zero.cpu, 0.25) << "of one core";
  RecordProperty("speed1_period_us", static_cast<int>(one.Period() * 1000));
  RecordProperty("speed0_ticks", zero.ticks);
  RecordProperty("speed0_cpu_permille", static_cast<int>(zero.cpu * 1000));
}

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

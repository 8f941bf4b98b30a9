#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/door.h"
#include "dropfiles/drop_files.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"

namespace skarrow {

// A fresh door over the fake platform, as start-up leaves it before the drop
// file is read: a door mode set, the clock taken, the record at its start values.
struct DropBench {
  FakePlatform fake;
  Door door{fake};
  explicit DropBench(char mode = kDoorSys) {
    door.caller.doorMode = mode;
    StartClock(door);
  }
  // Runs a reader; the result it returned, or nothing when it ended the program.
  std::optional<CallerCheck> Read(const std::function<CallerCheck(Door&)>& reader) {
    std::optional<CallerCheck> check;
    exit = RunToExit([&] { check = reader(door); });
    return check;
  }
  std::optional<ProgramExit> exit;
};

// What a reader should leave in the caller record.
struct CallerWant {
  std::string name;
  int comPort;
  int baud;
  int minutesLeft;
  CallerCheck check;
};

inline void ExpectCaller(const DropBench& bench, const std::optional<CallerCheck>& check, const CallerWant& want) {
  ASSERT_TRUE(check.has_value()) << bench.fake.local;
  EXPECT_EQ(bench.door.caller.name, want.name);
  EXPECT_EQ(bench.door.caller.comPort, want.comPort);
  EXPECT_EQ(bench.door.caller.baud, want.baud);
  EXPECT_EQ(bench.door.caller.minutesLeft, want.minutesLeft);
  EXPECT_EQ(*check, want.check);
  EXPECT_TRUE(bench.door.caller.lineFeeds);
  // Reading a drop file never touches the caller's line.
  EXPECT_TRUE(bench.fake.int14Calls.empty());
}

// A DOS text file: every line ends in CR LF.
inline std::string DosLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace skarrow

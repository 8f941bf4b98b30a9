/*
 * Checks the log functions one at a time, with no start-up or menu around them. LogText turns
 * outside text into a quoted value, and the other functions send finished lines to door.log.sink,
 * which a test must attach first. LogVisitEnd writes the closing line and lets go of the sink, so
 * later calls write nothing.
 */
#include "core/event_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/door.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

TEST(EventLogLine, TextFromElsewhereIsAQuotedInertValue) {
  struct Case {
    const char* trace;
    std::string text;
    std::string value;
  };
  // Each control character gives its own blank, so the bell and line feed after "owned" leave two.
  // The C1 row splits its literal because \x9B would otherwise take the following 2 as another hex
  // digit.
  const Case cases[] = {
      {"plain", "Jo Bloggs", "\"Jo Bloggs\""},
      {"empty", "", "\"\""},
      {"a quote cannot end the value", "Jo\" minutes=999", "\"Jo' minutes=999\""},
      {"controls are blanks", "Ann\x1b]0;owned\a\nLee\x7f", "\"Ann ]0;owned  Lee \""},
      {"CP437 letters in UTF-8", "M\x81ller \xDB", "\"M\u00FCller \u2588\""},
      {"no UTF-8 C1 control", "A\xC2\x9B" "2J", "\"A \u00A22J\""},
      {"a backslash stays", ".\\DOOR.SYS", "\".\\DOOR.SYS\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(LogText(c.text), c.value);
  }
}

TEST(EventLogLine, ErrorMessagesLoseTheirLineEndsAndBell) {
  FakePlatform fake;
  Door door{fake};
  door.log.sink = fake.Log();
  door.nodeNumber = -2;
  // The bell and line ends around the message are cut off rather than turned into blanks. The last
  // argument goes after the closing quote as it stands, so it brings its own leading blank.
  LogError(door, "drop-file", "\a\nError reading Generic door file \".\\GENDOR0.TXT\"\n\n", " errno=2");
  EXPECT_EQ(fake.log, std::vector<std::string>{
                          "node=-2 error source=drop-file message=\"Error reading Generic door file "
                          "'.\\GENDOR0.TXT'\" errno=2"});
  EXPECT_EQ(fake.logLevels, std::vector<LogLevel>{LogLevel::Error});
}

TEST(EventLogLine, TheFirstReasonForTheEndStands) {
  FakePlatform fake;
  Door door{fake};
  // The end is the last line a log gets: each end here has a log of its own.
  const auto end = [&] {
    // Attached anew on each call, because LogVisitEnd clears it. The two calls after the end must
    // add no line.
    door.log.sink = fake.Log();
    LogVisitEnd(door);
    LogEvent(door, "after the end");
    LogMonitorEvent(door, {MonitorAction::Detach, 77, 1000});
  };
  SetVisitEnd(door, VisitEnd::ForcedExit);
  SetVisitEnd(door, VisitEnd::TimeLimit);
  end();
  // A hang-up signal shows as what it was; other reasons stand as they are.
  fake.hangupSignal = "SIGHUP";
  end();
  // Set directly, since SetVisitEnd would keep the forced exit. With a signal pending, both
  // CarrierLost and Unknown are logged as the signal; without one, Unknown reads "other".
  door.log.end = VisitEnd::CarrierLost;
  end();
  door.log.end = VisitEnd::Unknown;
  end();
  fake.hangupSignal.clear();
  end();
  EXPECT_EQ(fake.log, (std::vector<std::string>{
                          "node=0 end reason=forced-exit",
                          "node=0 end reason=forced-exit",
                          "node=0 end reason=signal signal=SIGHUP",
                          "node=0 end reason=signal signal=SIGHUP",
                          "node=0 end reason=other",
                      }));
  EXPECT_EQ(door.log.sink, nullptr);
}

TEST(EventLogLine, WhatTheSysopsMonitorsDo) {
  FakePlatform fake;
  Door door{fake};
  door.log.sink = fake.Log();
  door.nodeNumber = 4;
  LogMonitorEvent(door, {MonitorAction::Attach, 301, 1000});
  LogMonitorEvent(door, {MonitorAction::View, 302, 0});
  LogMonitorEvent(door, {MonitorAction::Take, 303, 0, 301});
  LogMonitorEvent(door, {MonitorAction::Detach, 301, 1000});
  // A from of 0 is still printed: the action decides whether the field appears, not its value.
  LogMonitorEvent(door, {MonitorAction::Take, 304, 1000, 0});
  EXPECT_EQ(fake.log, (std::vector<std::string>{
                          "node=4 monitor action=attach pid=301 uid=1000",
                          "node=4 monitor action=view pid=302 uid=0",
                          "node=4 monitor action=take pid=303 uid=0 from=301",
                          "node=4 monitor action=detach pid=301 uid=1000",
                          "node=4 monitor action=take pid=304 uid=1000 from=0",
                      }));
  EXPECT_EQ(fake.logLevels, std::vector<LogLevel>(5, LogLevel::Info));
}

TEST(EventLogLine, WithoutALogNothingIsWritten) {
  FakePlatform fake;
  Door door{fake};
  LogEvent(door, "start");
  LogError(door, "map", "oops");
  LogVisitEnd(door);
  // With no sink attached, the calls return quietly, without the on-screen report that a failing
  // log gives.
  EXPECT_EQ(fake.logWrites, 0);
  EXPECT_EQ(fake.local, "");
}

}  // namespace
}  // namespace skarrow

/*
 * Checks the text lines and binary frames of the monitor protocol by building them and reading
 * them back. A connection's hello line names a version and a request, and ParseHello tells another
 * version apart from garbage. An answer line carries named fields separated by tabs, with bytes
 * that would break the line escaped as \x and two hex digits. Frames carry data of any length,
 * split at kFramePayloadLimit, and FrameLength tells a reader where each one ends.
 */
#include "text/monitor_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace skarrow {
namespace {

TEST(MonitorProtocolTest, HelloLinesAreReadBackAndAnythingElseIsRefused) {
  for (MonitorRequest request :
       {MonitorRequest::Status, MonitorRequest::Attach, MonitorRequest::View, MonitorRequest::Take}) {
    std::string line = HelloLine(request);
    ASSERT_EQ(line.back(), '\n');
    // ParseHello and ParseAnswer take a line without its line feed, so a reader has to strip it
    // first.
    line.pop_back();
    // Starting from Status means that a parser which left read untouched would fail for the other
    // three requests.
    MonitorRequest read = MonitorRequest::Status;
    EXPECT_EQ(ParseHello(line, read), HelloStatus::Ok) << line;
    EXPECT_EQ(read, request) << line;
  }
  EXPECT_EQ(HelloLine(MonitorRequest::Take), "SKARROW-MONITOR 1 take\n");
  // The version is compared as a whole number, so 10 is another version and not 1 with something
  // after it. Beyond that the match is exact: a capital, a doubled space or a trailing one makes
  // the line garbage.
  struct Case {
    const char* line;
    HelloStatus status;
  } cases[] = {
      {"SKARROW-MONITOR 2 attach", HelloStatus::OtherVersion},
      {"SKARROW-MONITOR 10 status", HelloStatus::OtherVersion},
      {"SKARROW-MONITOR 1 ATTACH", HelloStatus::Garbage},
      {"SKARROW-MONITOR 1 attach ", HelloStatus::Garbage},
      {"SKARROW-MONITOR 1attach", HelloStatus::Garbage},
      {"SKARROW-MONITOR 1", HelloStatus::Garbage},
      {"SKARROW-MONITOR  1 attach", HelloStatus::Garbage},
      {"SKARROW-MONITOR x attach", HelloStatus::Garbage},
      {"\x1b[A\x1b[B", HelloStatus::Garbage},
      {"", HelloStatus::Garbage},
      {"GET / HTTP/1.0", HelloStatus::Garbage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MonitorRequest read = MonitorRequest::Status;
    EXPECT_EQ(ParseHello(c.line, read), c.status);
  }
}

TEST(MonitorProtocolTest, FieldsCarryAnyBytesAndComeBackWhole) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  // The caller's value holds a literal backslash and x41, which must not come back as 'A'. That is
  // why the backslash itself is escaped, as \x5C.
  const std::vector<MonitorField> fields = {
      {"caller", "J\x94rg \\x41\t\x1b]0;owned\a"}, {"every", every}, {"empty", ""}, {"node", "3"}};
  std::string line = AnswerLine("STATUS", fields);
  ASSERT_EQ(line.back(), '\n');
  line.pop_back();
  // The line itself holds printable ASCII and tabs only.
  for (char c : line) EXPECT_TRUE((c >= 32 && c <= 126) || c == '\t') << static_cast<int>(c);
  EXPECT_EQ(line.substr(0, 48), "SKARROW-NODE 1 STATUS\tcaller=J\\x94rg \\x5Cx41\\x09");
  NodeAnswer answer;
  ASSERT_TRUE(ParseAnswer(line, answer));
  EXPECT_EQ(answer.answer, "STATUS");
  ASSERT_EQ(answer.fields.size(), fields.size());
  for (const MonitorField& field : fields) EXPECT_EQ(answer.Field(field.first), field.second) << field.first;
  // A missing field reads as empty, just like the field "empty" above, so Field can't tell the two
  // apart.
  EXPECT_EQ(answer.Field("missing"), "");

  EXPECT_FALSE(ParseAnswer("SKARROW-NODE 2 STATUS", answer));
  EXPECT_FALSE(ParseAnswer("SKARROW-NODE 1 ", answer));
  EXPECT_FALSE(ParseAnswer("hello", answer));
  // A part without an equals sign doesn't spoil the line; the field after it is still found.
  ASSERT_TRUE(ParseAnswer("SKARROW-NODE 1 HELD\tno equals\tpid=7", answer));
  EXPECT_EQ(answer.Field("pid"), "7");
  // A broken escape stays as it is.
  EXPECT_EQ(UnescapeField("a\\x4"), "a\\x4");
  EXPECT_EQ(UnescapeField("\\xZZ\\x41"), "\\xZZA");
}

TEST(MonitorProtocolTest, FramesSplitLongPayloadsAndTellTheirLength) {
  std::string out;
  AppendFrames(out, kFrameData, "abc");
  // A type byte, the length in two bytes with the high one first, then the payload: 3 + 3 = 6
  // bytes.
  EXPECT_EQ(out, std::string("D\0\3abc", 6));
  EXPECT_EQ(FrameLength(out), 6u);
  // Two bytes are less than a header, and 0 means that the length can't be told yet.
  EXPECT_EQ(FrameLength(std::string_view(out).substr(0, 2)), 0u);
  out.clear();
  // An empty payload still makes one frame, of the header alone.
  AppendFrames(out, kFrameNotice, "");
  EXPECT_EQ(out, std::string("N\0\0", 3));

  out.clear();
  const std::string big(kFramePayloadLimit * 2 + 10, 'x');
  AppendFrames(out, kFrameData, big);
  std::string_view rest = out;
  std::string joined;
  int frames = 0;
  while (!rest.empty()) {
    const std::size_t length = FrameLength(rest);
    // This has to be an ASSERT: with a length of 0 the loop would remove nothing and never end.
    ASSERT_GT(length, kFrameHeader);
    ASSERT_LE(length, rest.size());
    EXPECT_EQ(rest[0], kFrameData);
    joined.append(rest.substr(kFrameHeader, length - kFrameHeader));
    rest.remove_prefix(length);
    ++frames;
  }
  // Two full frames and one with the last 10 bytes.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(joined, big);
}

}  // namespace
}  // namespace skarrow

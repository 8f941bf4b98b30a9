/*
 * Sends text through the writers of a Door that runs on a FakePlatform, then compares the two
 * streams the fake collects: fake.local for the local screen and fake.remote for the caller. The
 * local stream gets text with its newlines as they are, while the remote one follows the caller's
 * line feed flag and gets a cursor home after a full clear. The caller's port and flag have to be
 * set before the first write, since they decide what goes out remotely. Table tests build a new
 * platform and door for each row, because the streams grow with every write.
 */
#include "terminal/output.h"

#include <gtest/gtest.h>

#include "core/door.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

struct Writers : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  // Puts the fixture's door on COM1. A test that doesn't call this runs in local mode, where
  // nothing goes out remotely.
  void Remote(bool lineFeeds) {
    door.caller.comPort = 1;
    door.caller.lineFeeds = lineFeeds;
  }
};

TEST_F(Writers, SendBothNewlineRules) {
  // A newline goes to the caller as CR, with LF added when lineFeeds is set, so "A\nB" becomes
  // "A\rB" or "A\r\nB". A CR already in the text gets no LF, and percent signs are plain text, not
  // a format.
  struct Case {
    const char* text;
    bool lineFeeds;
    const char* remote;
  } cases[] = {
      {"A\nB", false, "A\rB"},
      {"A\nB", true, "A\r\nB"},
      {"count 5\r", true, "count 5\r"},
      {"100%d %s", false, "100%d %s"},
      {"\xb0\xdb\xff", false, "\xb0\xdb\xff"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakePlatform f;
    Door d{f};
    d.caller.comPort = 2;
    d.caller.lineFeeds = c.lineFeeds;
    SendBoth(d, c.text);
    EXPECT_EQ(f.local, c.text);
    EXPECT_EQ(f.remote, c.remote);
    // Output may use no INT 14h function but send, and comPort counts from 1 where the driver's
    // port counts from 0.
    for (const auto& call : f.int14Calls) {
      EXPECT_EQ(call.function, kInt14Send);
      EXPECT_EQ(call.port, 1);  // COM2 is port 1
    }
  }
}

TEST_F(Writers, EachClearSentToTheCallerHomesTheCursorAndTheLocalScreenGetsTheTextAsItIs) {
  struct Case {
    const char* text;
    const char* remote;
  } cases[] = {
      {"\x1b[2J", "\x1b[2J\x1b[H"},
      {"\x1b[2JPlease enter your name: ", "\x1b[2J\x1b[HPlease enter your name: "},
      {"x\n\x1b[2J\nReturning", "x\r\n\x1b[2J\x1b[H\r\nReturning"},
      {"\x1b[2J\x1b[2J", "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
      // Only the whole clear of the screen: no other erase, no half of one.
      {"\x1b[J\x1b[0J\x1b[12J\x1b[2K", "\x1b[J\x1b[0J\x1b[12J\x1b[2K"},
      {"[2J 2J \x1b[2", "[2J 2J \x1b[2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakePlatform f;
    Door d{f};
    d.caller.comPort = 1;
    d.caller.lineFeeds = true;
    SendBoth(d, c.text);
    EXPECT_EQ(f.local, c.text);
    EXPECT_EQ(f.remote, c.remote);
    // SendBoth's bytes are still in the stream; without the clear they would stand before those of
    // SendRemote.
    f.remote.clear();
    SendRemote(d, c.text);
    EXPECT_EQ(f.remote, c.remote);
  }
}

TEST_F(Writers, LocalModeSendsNothingRemotelyWhateverTheLineFeedFlag) {
  door.caller.lineFeeds = true;
  SendBoth(door, "A\nB");
  SendCharBoth(door, 'x');
  SendCharBoth(door, 13);
  SendRemote(door, "remote only");
  // The CR sent as a single character shows as a newline here, and the SendRemote text leaves no
  // trace on the local screen.
  EXPECT_EQ(fake.local, "A\nBx\n");
  EXPECT_TRUE(fake.int14Calls.empty());
}

TEST_F(Writers, SendRemoteLeavesTheLocalScreenAlone) {
  Remote(true);
  SendRemote(door, "hi\n");
  EXPECT_EQ(fake.local, "");
  EXPECT_EQ(fake.remote, "hi\r\n");
}

// Codes 8, 127 and 255 all erase: step back, overwrite with a blank, step back again. Both 10 and
// 13 end the line, unlike in SendBoth, where a CR in the text passes through unchanged.
TEST_F(Writers, SendCharBothTable) {
  struct Case {
    uint8_t c;
    bool lineFeeds;
    const char* local;
    const char* remote;
  } cases[] = {
      {8, false, "\b \b", "\b \b"},     {255, false, "\b \b", "\b \b"}, {127, false, "\b \b", "\b \b"},
      {10, false, "\n", "\r"},
      {13, false, "\n", "\r"},          {10, true, "\n", "\r\n"},       {13, true, "\n", "\r\n"},
      {'q', false, "q", "q"},           {7, false, "\a", "\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    FakePlatform f;
    Door d{f};
    d.caller.comPort = 1;
    d.caller.lineFeeds = c.lineFeeds;
    SendCharBoth(d, c.c);
    EXPECT_EQ(f.local, c.local);
    EXPECT_EQ(f.remote, c.remote);
  }
}

// In the chat the caller's control bytes go back to the caller unchanged and
// take one cell on the local screen, the CP437 block 0xFE, which acts on no
// terminal; so a Backspace after one erases it on both screens alike.
TEST_F(Writers, TheCallersControlBytesTakeOneInertCellLocally) {
  // These are std::string and not const char* because one row holds a NUL, which would end a C
  // string early.
  struct Case {
    std::string typed;
    std::string local;
    std::string remote;
  } cases[] = {
      {"a\x1b\b", "a\xfe\b \b", "a\x1b\b \b"},
      {std::string("\0\x01\a\t\x0b\x0c\x0e\x1a\x1c\x1f", 10), std::string(10, '\xfe'),
       std::string("\0\x01\a\t\x0b\x0c\x0e\x1a\x1c\x1f", 10)},
      // The line controls keep their meaning; DEL and 255 erase.
      {"x\r\n\x7f\xff", "x\n\n\b \b\b \b", "x\r\n\r\n\b \b\b \b"},
      {" ~\x80\xfe", " ~\x80\xfe", " ~\x80\xfe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakePlatform f;
    Door d{f};
    d.caller.comPort = 1;
    d.caller.lineFeeds = true;
    for (char byte : c.typed) SendCallerCharBoth(d, static_cast<uint8_t>(byte));
    EXPECT_EQ(f.local, c.local);
    EXPECT_EQ(f.remote, c.remote);
  }
}

TEST_F(Writers, SendLocalIsForTheSysopOnly) {
  Remote(true);
  SendLocal(door, "sysop\n");
  EXPECT_EQ(fake.local, "sysop\n");
  EXPECT_EQ(fake.remote, "");
}

}  // namespace
}  // namespace skarrow

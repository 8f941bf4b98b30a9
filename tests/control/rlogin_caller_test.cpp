/*
 * Plays the part of a board's RLOGIN client against the door's start-up. A test queues the opening
 * bytes on a fake platform, runs Startup in RLOGIN mode until it returns (the caller is in) or
 * exits (refused or gone), and then compares the caller's fields, the bytes sent back, the log and
 * the players file. What a run leaves behind stays in its platform, so table cases build a fresh
 * one each, and a second visit is made by copying the files of the first into a new platform. The
 * last test checks the building of the player's name directly.
 */
#include "control/rlogin_caller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/startup.h"
#include "core/door.h"
#include "dropfiles/board_players.h"
#include "dropfiles/drop_fixture.h"
#include "support/fake_platform.h"

namespace skarrow {
namespace {

using namespace std::string_literals;

// One NUL byte. The s suffix matters: built from a plain literal, the string would end at the NUL
// and be empty.
const std::string kAnswer = "\0"s;
const std::string kRemoteBanner = "\x1b[2J\x1b[HSkarrowpit v1.1\r\n";
const std::string kGoodbye = "Returning you to the BBS...\r\n\r\n";

// The password travels in the first field and the tagged alias in the second, each field closed by
// a NUL after the leading one. Opening("pw", "[FSX]Bob") is 24 bytes: 1 + 3 + 9 + 11.
std::string Opening(const std::string& password, const std::string& user, const std::string& terminal = "ansi/38400") {
  return "\0"s + password + "\0"s + user + "\0"s + terminal + "\0"s;
}

// A door server's start: the boards file of three boards, the caller on a
// TCP socket that inetd handed over, calling from 192.0.2.7.
class RloginCallerTest : public ::testing::Test {
 protected:
  RloginCallerTest() {
    fake.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    // The three boards cover the three kinds of check: FSX by password, DSB by network address,
    // LAB by both. The "-" in DSB's minutes stands for the standard time, which the tests below
    // expect to be 240.
    fake.AddFile("BOARDS.TXT", DosLines({"; tag minutes check name", "FSX 60 password Fire Station X",
                                          "DSB - 192.0.2.0/24 Dark Side BBS", "LAB 30 password,127.0.0.1 The Lab"}));
    // Makes the log say transport=stdio-socket; the platforms built inside the tests leave this
    // unset and log plain stdio.
    fake.socketOnStandardIo = true;
    fake.peerAddress = "192.0.2.7";
    fake.consolePresent = false;
  }

  // A caller's client sends `bytes` and the door starts; true when the door
  // ended (the caller was refused or left).
  bool Call(const std::string& bytes) {
    // The bytes must be queued first, because Startup runs to its end inside this call and nothing
    // can be fed in between.
    fake.FeedRemote(bytes);
    const auto exit = RunToExit([&] { Startup(door, {"RLOGIN", "/N2"}); });
    return exit.has_value();
  }
  std::vector<std::string> Log() const { return fake.log; }

  // Declared before the door, which is built from it, so that it is constructed first and
  // destroyed last.
  FakePlatform fake;
  Door door{fake};
};

TEST_F(RloginCallerTest, AKnownBoardsCallerPlaysUnderTheAliasWithTheTag) {
  ASSERT_FALSE(Call(Opening("s3cret", "[fsx]Bob", "ansi-bbs/38400")));
  // The caller sent the tag as "[fsx]", so boards are matched without regard to case.
  EXPECT_EQ(door.caller.name, "Bob [FSX]") << "the tag as the boards file writes it";
  EXPECT_EQ(door.caller.minutesLeft, 60);
  EXPECT_EQ(door.caller.baud, 38400);
  EXPECT_EQ(door.caller.comPort, 1);
  EXPECT_TRUE(door.caller.lineFeeds);
  EXPECT_EQ(door.caller.node, 2);
  ASSERT_EQ(fake.lineChoices.size(), 1u);
  EXPECT_TRUE(fake.lineChoices[0].rlogin);
  EXPECT_EQ(fake.remote, kAnswer + kRemoteBanner);
  // The whole log is compared, so an extra line fails too. "password=kept" marks a first visit,
  // where the password is stored; a later visit with the same one logs "password=matched".
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "node=2 start mode=RLOGIN transport=stdio-socket com=1 baud=38400 caller=\"Bob [FSX]\" "
                       "minutes=60",
                       "node=2 rlogin board=FSX name=\"Fire Station X\" user=\"[fsx]Bob\" peer=192.0.2.7 "
                       "terminal=\"ansi-bbs/38400\" check=\"password\" password=kept",
                   }));
  const std::string players = fake.File(kPlayersFile).value_or("");
  // rfind with position 0 tests for a prefix: the record begins with the board's tag, a tab and
  // the fake platform's hash.
  EXPECT_EQ(players.rfind("FSX\t$fake$", 0), 0u) << players;
  EXPECT_EQ(players.find("s3cret"), std::string::npos);
}

TEST_F(RloginCallerTest, TheBoardsOwnMinutesTheStandardOnesAndADoorCode) {
  struct Case {
    std::string opening;
    const char* name;
    int minutes;
    int baud;
  };
  const Case cases[] = {
      {Opening("", "[DSB]Ann", "xtrn=SKARROW"), "Ann [DSB]", 240, 0},
      {Opening("x", "[DSB]  Ann Lee  ", "vt100/115200"), "Ann Lee [DSB]", 240, 115200 & 0xFFFF},
      {Opening("pw", "[DSB]" + std::string(50, 'a')), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa [DSB]", 240, 38400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    f.AddFile("BOARDS.TXT", "DSB - 192.0.2.0/24 Dark Side BBS\n");
    f.peerAddress = "192.0.2.200";
    f.FeedRemote(c.opening);
    Door d{f};
    ASSERT_FALSE(RunToExit([&] { Startup(d, {"RLOGIN"}); }).has_value()) << f.remote;
    EXPECT_EQ(d.caller.name, c.name);
    EXPECT_EQ(d.caller.name.size() <= kNameLimit, true);
    EXPECT_EQ(d.caller.minutesLeft, c.minutes);
    EXPECT_EQ(d.caller.baud, c.baud);
    EXPECT_FALSE(f.File(kPlayersFile).has_value()) << "an address-checked board keeps no password";
  }
}

// Every refusal is one line to the caller (after the answer that its client
// waits for), a log line with the reason, and the usual way out; nothing is
// kept, no game is played.
TEST_F(RloginCallerTest, ARefusedCallerIsToldOneLineAndTheLogSaysWhy) {
  // An empty peer means that the platform knows no address, and the log line then has no peer=
  // part. The log member holds what follows "refused reason=".
  struct Case {
    const char* what;
    std::string opening;
    std::string peer;
    const char* line;
    std::string log;
  };
  const std::string dsb = " board=DSB name=\"Dark Side BBS\"";
  // The cases also pin the order of the checks. The shape of "[TAG]alias" comes before the search
  // for the board, so "[../x]" is bad-user and not unknown-board. The address comes before the
  // password, so LAB's caller is refused for the address although a password was sent.
  const Case cases[] = {
      {"an unknown tag", Opening("pw", "[XYZ]Bob"), "192.0.2.7", "This door server does not know your BBS [XYZ].",
       "unknown-board user=\"[XYZ]Bob\" peer=192.0.2.7 terminal=\"ansi/38400\""},
      {"an address not allowed", Opening("", "[DSB]Ann"), "198.51.100.1",
       "Your BBS [DSB] may not call this door server from 198.51.100.1.",
       "address" + dsb + " user=\"[DSB]Ann\" peer=198.51.100.1 terminal=\"ansi/38400\" check=\"192.0.2.0/24\""},
      {"no peer address at all", Opening("", "[DSB]Ann"), "", "Your BBS [DSB] may not call this door server from this line.",
       "address" + dsb + " user=\"[DSB]Ann\" terminal=\"ansi/38400\" check=\"192.0.2.0/24\""},
      {"the right password from the wrong address", Opening("pw", "[LAB]Cy"), "192.0.2.7",
       "Your BBS [LAB] may not call this door server from 192.0.2.7.",
       "address board=LAB name=\"The Lab\" user=\"[LAB]Cy\" peer=192.0.2.7 terminal=\"ansi/38400\" "
       "check=\"password,127.0.0.1\""},
      {"no password", Opening("", "[FSX]Bob"), "192.0.2.7", "Your BBS sent no password for you to this door server.",
       "no-password board=FSX name=\"Fire Station X\" user=\"[FSX]Bob\" peer=192.0.2.7 terminal=\"ansi/38400\" "
       "check=\"password\""},
      {"no tag", Opening("pw", "Bob"), "192.0.2.7", "Your BBS sent no [TAG]alias for this door server.",
       "bad-user user=\"Bob\" peer=192.0.2.7 terminal=\"ansi/38400\""},
      {"no alias", Opening("pw", "[FSX] "), "192.0.2.7", "Your BBS sent no [TAG]alias for this door server.",
       "bad-user user=\"[FSX] \" peer=192.0.2.7 terminal=\"ansi/38400\""},
      {"a tag too long", Opening("pw", "[FSXFSXFSX]Bob"), "192.0.2.7", "Your BBS sent no [TAG]alias for this door server.",
       "bad-user user=\"[FSXFSXFSX]Bob\" peer=192.0.2.7 terminal=\"ansi/38400\""},
      {"a tag with a path in it", Opening("pw", "[../x]Bob"), "192.0.2.7",
       "Your BBS sent no [TAG]alias for this door server.",
       "bad-user user=\"[../x]Bob\" peer=192.0.2.7 terminal=\"ansi/38400\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform f;
    f.AddFile("PEDEPARM.TXT", "@DEFFLAG GATE\n");
    // Takes the boards from the fixture's platform, which is otherwise unused in this test.
    f.AddFile("BOARDS.TXT", fake.File("BOARDS.TXT").value());
    f.peerAddress = c.peer;
    f.FeedRemote(c.opening);
    Door d{f};
    ASSERT_TRUE(RunToExit([&] { Startup(d, {"RLOGIN"}); }).has_value());
    EXPECT_EQ(f.remote, kAnswer + c.line + "\r\n" + kGoodbye);
    ASSERT_EQ(f.log.size(), 3u);
    // No caller was accepted, so the start line shows the values from before the opening: no name,
    // baud 0 and the standard minutes. Without /N the node is 1.
    EXPECT_EQ(f.log[0], "node=1 start mode=RLOGIN transport=stdio com=1 baud=0 caller=\"\" minutes=240");
    EXPECT_EQ(f.log[1], "node=1 refused reason=" + c.log);
    EXPECT_EQ(f.log[2], "node=1 end reason=refused");
    EXPECT_FALSE(f.File(kPlayersFile).has_value());
    // Each of these refusals comes before any password hash is computed.
    EXPECT_EQ(f.hashes, 0);
  }
}

TEST_F(RloginCallerTest, AWrongPasswordIsRefusedAndTheKeptOneStands) {
  ASSERT_FALSE(Call(Opening("right", "[FSX]Bob")));
  const std::string kept = fake.File(kPlayersFile).value();
  FakePlatform f;
  // Carries the players file over to a new platform whose log and output start empty. No peer
  // address is set here, hence no peer= in the log line below.
  f.files = fake.files;
  // The alias differs from the first visit in case alone and still meets the password kept for
  // "Bob"; otherwise it would count as a first visit and be let in.
  f.FeedRemote(Opening("wrong", "[FSX]bob"));
  Door d{f};
  ASSERT_TRUE(RunToExit([&] { Startup(d, {"RLOGIN"}); }).has_value());
  EXPECT_EQ(f.remote, kAnswer + "Wrong password for bob [FSX] on this door server.\r\n" + kGoodbye);
  EXPECT_EQ(f.log[1], "node=1 refused reason=wrong-password board=FSX name=\"Fire Station X\" user=\"[FSX]bob\" "
                      "terminal=\"ansi/38400\" check=\"password\"");
  // A failed try must leave the file as it was, byte for byte, or a wrong password could replace
  // the right one.
  EXPECT_EQ(f.File(kPlayersFile), kept);

  // Starts again from the files of the first visit: the right password still opens the door, now
  // as "BOB", and is matched rather than kept anew.
  FakePlatform again;
  again.files = fake.files;
  again.FeedRemote(Opening("right", "[FSX]BOB"));
  Door third{again};
  ASSERT_FALSE(RunToExit([&] { Startup(third, {"RLOGIN"}); }).has_value());
  EXPECT_EQ(third.caller.name, "BOB [FSX]");
  EXPECT_NE(again.log[1].find(" password=matched"), std::string::npos) << again.log[1];
}

// A password that cannot be checked (here no hash can be made for a first
// visit) lets nobody in: the caller is asked to come back, and nothing is kept.
TEST_F(RloginCallerTest, APasswordThatCannotBeCheckedLetsNobodyIn) {
  fake.hashesBroken = true;
  EXPECT_TRUE(Call(Opening("pw", "[FSX]Bob")));
  // The caller reads a general apology; the cause goes to the log alone, as problem= in the line
  // checked below.
  EXPECT_EQ(fake.remote,
            kAnswer + "This door server cannot check your password just now. Please try again later.\r\n" + kGoodbye);
  ASSERT_EQ(fake.log.size(), 3u);
  EXPECT_EQ(fake.log[1], "node=2 refused reason=players-file board=FSX name=\"Fire Station X\" user=\"[FSX]Bob\" "
                         "peer=192.0.2.7 terminal=\"ansi/38400\" check=\"password\" "
                         "problem=\"no password hash can be made\"");
  EXPECT_EQ(fake.log[2], "node=2 end reason=refused");
  EXPECT_FALSE(fake.File(kPlayersFile).has_value());
}

TEST_F(RloginCallerTest, WithoutAGoodBoardsFileNobodyIsLetIn) {
  fake.files.erase("BOARDS.TXT");
  EXPECT_TRUE(Call(Opening("pw", "[FSX]Bob")));
  EXPECT_EQ(fake.remote, kAnswer + "This door server takes no callers yet.\r\n" + kGoodbye);
  // Four lines instead of the usual three: the error about the file stands between the start and
  // the refusal.
  ASSERT_EQ(fake.log.size(), 4u);
  EXPECT_EQ(fake.log[1], "node=2 error source=boards message=\"BOARDS.TXT cannot be read (error 2)\"");
  EXPECT_EQ(fake.log[2].rfind("node=2 refused reason=no-boards ", 0), 0u) << fake.log[2];

  // A faulty line lets that board's callers in no more than a missing one,
  // and the sysop reads where it is.
  FakePlatform f;
  f.AddFile("BOARDS.TXT", "FSX sixty password Fire Station X\r\nDSB - 192.0.2.0/24\r\n");
  f.peerAddress = "192.0.2.7";
  f.FeedRemote(Opening("pw", "[FSX]Bob"));
  Door d{f};
  ASSERT_TRUE(RunToExit([&] { Startup(d, {"RLOGIN"}); }).has_value());
  // The refusal is the one for an unknown tag, not the one for a missing file: the faulty line
  // yields no FSX board.
  EXPECT_EQ(f.remote, kAnswer + "This door server does not know your BBS [FSX].\r\n" + kGoodbye);
  EXPECT_EQ(f.log[1],
            "node=1 error source=boards message=\"BOARDS.TXT line 1: the minutes are not 1 to 1440 or -\"");
}

// A client that does not open as RLOGIN does is never answered and hears
// nothing; the log says what came.
TEST_F(RloginCallerTest, ABadOrMissingOpeningEndsTheConnectionWithinFiveSeconds) {
  // Here send queues the client's bytes on the platform, and seconds is the time that the refusal
  // may take.
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> send;
    std::string reason;
    int seconds;
  };
  // Bytes that can't begin a valid opening are refused at once, after 0 seconds, as is a name that
  // runs past 64 bytes without its NUL. An opening that is merely incomplete is waited for until
  // the 5 seconds are over.
  const Case cases[] = {
      {"no NULs at all", [](FakePlatform& f) { f.FeedRemote("Bob FSX ansi\r\n"); },
       "bad-opening problem=\"the opening begins with byte 0x42, not a NUL\" peer=192.0.2.7", 0},
      {"a name without end", [](FakePlatform& f) { f.FeedRemote("\0pw\0"s + std::string(100'000, 'B')); },
       "bad-opening problem=\"the server user name is longer than 64 bytes\" peer=192.0.2.7", 0},
      {"nothing", [](FakePlatform&) {}, "no-opening seconds=5 peer=192.0.2.7", 5},
      {"a slow drip", [](FakePlatform& f) {
         const std::string opening = Opening("pw", "[FSX]Bob");
         // One byte every 700 ms: byte 7 comes at 4900 ms and byte 8 would come at 5600, so 8 of
         // the 24 bytes are there when time runs out. The limit thus covers the opening as a
         // whole; a limit on the gap between bytes would let this client go on.
         for (std::size_t i = 0; i < opening.size(); ++i) {
           f.FeedRemoteAfterMs(static_cast<int>(i) * 700, opening.substr(i, 1));
         }
       },
       "no-opening seconds=5 peer=192.0.2.7", 5},
      {"the opening cut short", [](FakePlatform& f) { f.FeedRemote("\0pw\0[FSX]Bob"s); },
       "no-opening seconds=5 peer=192.0.2.7", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform f;
    f.AddFile("BOARDS.TXT", "FSX 60 password\r\n");
    f.peerAddress = "192.0.2.7";
    c.send(f);
    Door d{f};
    const int32_t start = f.Seconds();
    ASSERT_TRUE(RunToExit([&] { Startup(d, {"RLOGIN"}); }).has_value());
    // Measured on the platform's own clock, the one that the fake advances.
    EXPECT_EQ(f.Seconds() - start, c.seconds);
    EXPECT_EQ(f.remote, "") << "nothing before the answer";
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[1], "node=1 refused reason=" + c.reason);
    EXPECT_EQ(f.log[2], "node=1 end reason=refused");
    EXPECT_FALSE(f.File(kPlayersFile).has_value());
  }
}

TEST_F(RloginCallerTest, AHangUpDuringTheOpeningEndsTheNodeAtOnce) {
  fake.FeedRemote("\0pw\0[FS"s);
  // The carrier drops once the queued bytes have been read, which puts the hang-up in the middle
  // of the tag, while the door waits for the rest.
  fake.onStatus = [](FakePlatform& f) {
    if (f.remoteInput.empty()) f.carrier = false;
  };
  const int32_t start = fake.Seconds();
  // Adds no bytes; the partial opening was queued above.
  EXPECT_TRUE(Call(""));
  // The clock has not moved: a lost carrier ends the wait without using up the 5 seconds, and it
  // is logged as carrier-lost, not as a refusal.
  EXPECT_EQ(fake.Seconds(), start);
  EXPECT_EQ(fake.log.back(), "node=2 end reason=carrier-lost");
  EXPECT_EQ(fake.remote, "");
}

TEST(RloginNameTest, TheTagGoesBesideTheAliasWithinTheNamesLimit) {
  struct Case {
    std::string alias;
    const char* tag;
    std::string name;
  };
  // The alias is cut to make room and the tag stays whole. The long cases all come to 42
  // characters: 36 + 6 for " [FSX]", 31 + 11 for " [ABCDEFGH]". In the last one the cut leaves
  // "Ann" and 33 blanks, and the blanks go too, so none stand before the tag's own.
  const Case cases[] = {
      {"Bob", "FSX", "Bob [FSX]"},
      {"M\x81ller", "X", "M\x81ller [X]"},
      {std::string(36, 'a'), "FSX", std::string(36, 'a') + " [FSX]"},
      {std::string(37, 'a'), "FSX", std::string(36, 'a') + " [FSX]"},
      {std::string(60, 'z'), "ABCDEFGH", std::string(31, 'z') + " [ABCDEFGH]"},
      {"Ann" + std::string(40, ' ') + "x", "DSB", "Ann [DSB]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = NameWithBoard(c.alias, c.tag);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size(), kNameLimit);
  }
}

}  // namespace
}  // namespace skarrow

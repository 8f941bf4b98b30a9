/*
 * Checks how UpdateScores enters a finished game in the list file pedescor.dat, from the returned
 * position down to the exact bytes. The fixture tests put a list in a fake platform, set up the
 * game in the Door, call UpdateScores through EndGame and parse the file back for comparison.
 * Further cases cover retries on a held file, other errors, damaged content and the name prompt on
 * the local screen. A second platform class adds a lock count, so that another node's update can
 * run while the first one waits for a typed name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/door.h"
#include "scores/score_test_support.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "support/fake_platform.h"
#include "text/number_text.h"

namespace skarrow {
namespace {

// Filler for the places no game has taken. With score 0 it ranks below every game that can enter,
// since a game needs at least one point.
const ScoreEntry kNoOne{0, "no one whatsoever"};

// Starts each test with a caller whose name needs no prompt. `fake` must stay declared before
// `door`, which is built on it.
struct ScoreFile : ::testing::Test {
  FakePlatform fake;
  Door door{fake};
  ScoreFile() {
    door.caller.name = "Ann";
    door.caller.doorMode = kDoorSys;
    StartClock(door);
  }
  void SetList(const std::vector<ScoreEntry>& list) { fake.AddFile("pedescor.dat", ListText(list)); }
  // A missing file reads as an empty list, so a comparison fails cleanly instead of dereferencing
  // nothing.
  std::vector<ScoreEntry> List() const { return ParseList(fake.File("pedescor.dat").value_or("")); }
  // The defaults give the text "Ann who died in room 3". Room 0 means an escape, and the text then
  // names `highest` instead.
  int EndGame(uint16_t score, int16_t room = 3, int16_t highest = 3) {
    door.game.score = score;
    door.game.room = room;
    door.game.highestRoom = highest;
    return UpdateScores(door);
  }
};

// What an update must leave: the first 99 entries read, the new one at its
// place, 99 entries or 100 when it took position 99.
std::vector<ScoreEntry> Expected(std::vector<ScoreEntry> old, int position, const ScoreEntry& added) {
  while (old.size() < 99) old.push_back(kNoOne);
  old.resize(99);
  // Positions count from 1, so position 5 inserts before index 4; 0 means the game did not enter.
  if (position > 0) old.insert(old.begin() + (position - 1), added);
  // At position 99 the new entry lands on index 98 and the old 99th moves to 100th, where it is
  // kept. At a better position the entry pushed past 99 is dropped.
  if (position > 0 && position < 99) old.resize(99);
  return old;
}

// The expected places fit a Descending(99) that runs 990, 980 and so on to 10: 15 beats only the
// last entry and takes place 99, while 10 merely equals it and stays out.
TEST_F(ScoreFile, EntersTheGameAtItsPlace) {
  std::vector<ScoreEntry> fresh(100, kNoOne);
  std::vector<ScoreEntry> ties = {{500, "a"}, {300, "b"}, {300, "c"}, {300, "d"}, {100, "e"}};
  struct Case {
    const char* what;
    std::optional<std::vector<ScoreEntry>> before;  // nothing: no file
    uint16_t score;
    int position;
  } cases[] = {
      {"a fresh file and 120", std::nullopt, 120, 1},
      {"score 0 never enters", fresh, 0, 0},
      {"ties go after the older entries", ties, 300, 5},
      {"above the 99th but not the 98th", Descending(99), 15, 99},
      {"equal to the 99th does not enter", Descending(99), 10, 0},
      {"unsigned: 65535 beats everything", Descending(99), 65535, 1},
      {"a 100-entry list keeps 99", Descending(100), 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the case that needs no file would find the list of whichever case ran before
    // it.
    fake.files.clear();
    if (c.before) SetList(*c.before);
    EXPECT_EQ(EndGame(c.score), c.position);
    ScoreEntry added{c.score, "Ann who died in room 3"};
    EXPECT_EQ(List(), Expected(c.before.value_or(fresh), c.position, added));
  }
}

// Scores above 32767 are written as negative numbers: 40001 - 65536 = -25535 and 40000 - 65536 =
// -25536.
TEST_F(ScoreFile, WritesDosLinesAndSigned16BitScores) {
  SetList({{40000, "big"}, {7, "small"}});
  EXPECT_EQ(EndGame(40001, 0, 7), 1);
  std::string file = *fake.File("pedescor.dat");
  // The 82 bytes are the first four entries with their CR LF pairs: the new game, the two old ones
  // and the first filler.
  EXPECT_EQ(file.substr(0, 82),
            "-25535\r\nAnn who escaped from room 7\r\n-25536\r\nbig\r\n7\r\nsmall\r\n0\r\nno one whatsoever\r\n");
  EXPECT_EQ(List()[1], (ScoreEntry{40000, "big"}));
  // Read back as unsigned: 40000 is above 39999, so the new game goes after it.
  EXPECT_EQ(EndGame(39999), 3);
}

TEST_F(ScoreFile, FreshFileHoldsOneHundredEntriesBeforeTheFirstUpdate) {
  // Seen by another node between the creation and the replacement.
  fake.refuseReplace = 28;
  // The refused replacement brings up an error box, which needs a key to go on. The file then
  // still holds what the creation step wrote.
  fake.FeedKeys(" ");
  EXPECT_EQ(EndGame(120), 0);
  std::string one = "0\r\nno one whatsoever\r\n";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += one;
  EXPECT_EQ(fake.File("pedescor.dat"), hundred);
}

// The typed name replaces "Local user" in the caller record, which is why the second game finds
// nothing to ask.
TEST_F(ScoreFile, LocalUserTypesANameOnce) {
  door.caller.name = "Local user";
  fake.FeedKeys("Ann\r");
  EXPECT_EQ(EndGame(120), 1);
  const std::string box =
      "\x1b[18;15f.---------------------------------------------------."
      "\x1b[19;15f| Your name, for the records:                       |"
      "\x1b[20;15f`---------------------------------------------------'"
      "\x1b[19;45f";
  // Comparing from offset 0 also requires that nothing is sent to the screen before the box.
  EXPECT_EQ(fake.local.substr(0, box.size()), box);
  EXPECT_EQ(door.caller.name, "Ann");
  EXPECT_EQ(List()[0], (ScoreEntry{120, "Ann who died in room 3"}));
  // The box is taken down: the redraw sends the spaces of rows 17-19 again.
  EXPECT_NE(fake.local.find("\x1b[18;15f "), std::string::npos);

  fake.local.clear();
  EXPECT_EQ(EndGame(130), 1);
  EXPECT_EQ(fake.local, "");
  EXPECT_EQ(List()[0], (ScoreEntry{130, "Ann who died in room 3"}));
}

// The name is matched whole and without regard to case: "LOCAL USER" gets the box, "Local users"
// does not. ESC discards the "x" typed before it.
TEST_F(ScoreFile, NameBoxOnlyForTheLocalUserAndEscLeavesTheNameEmpty) {
  struct Case {
    const char* name;
    uint16_t score;
    bool box;
    std::string text;
  } cases[] = {
      {"LOCAL USER", 120, true, " who died in room 3"},  // ESC typed
      {"Local user", 0, false, ""},                      // no entry, no box
      {"Local users", 120, false, "Local users who died in room 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.files.clear();
    fake.local.clear();
    // Cases without a box leave their keys unread, and these would otherwise be typed into a later
    // case.
    fake.keys.clear();
    door.caller.name = c.name;
    fake.FeedKeys("x\x1b");
    int position = EndGame(c.score);
    EXPECT_EQ(fake.local.find("Your name, for the records") != std::string::npos, c.box);
    if (c.score > 0) {
      EXPECT_EQ(position, 1);
      EXPECT_EQ(List()[0].text, c.text);
    }
  }
}

TEST_F(ScoreFile, LockedFileWaitsSixTriesThenGivesUp) {
  struct Case {
    // Number of opens refused before one succeeds. With 5 the sixth and last try gets through;
    // with 6 none does.
    int held;
    int position;
  } cases[] = {{5, 1}, {6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    SetList(Descending(99));
    fake.holdFor["pedescor.dat"] = c.held;
    fake.sleeps.clear();
    fake.local.clear();
    fake.keys.clear();
    fake.FeedKeys(" ");
    const int64_t start = fake.nowMs;
    EXPECT_EQ(EndGame(5000), c.position);
    // Both cases sleep five times, because there is no wait after the sixth try.
    EXPECT_EQ(fake.sleeps, std::vector<int>(5, 2000));
    const bool box =
        fake.local.find("Error: score file has been network-locked for too long. Press a key.") != std::string::npos;
    EXPECT_EQ(box, c.position == 0);
    if (c.position == 0) {
      // Five waits of 2000 ms make 10000; the upper bound leaves under a second for the box and
      // would expose a sixth wait.
      EXPECT_GE(fake.nowMs - start, 10000);
      EXPECT_LT(fake.nowMs - start, 11000);
      EXPECT_EQ(List(), Descending(99));
      EXPECT_TRUE(fake.keys.empty());  // the box waited for the key
    }
  }
}

TEST_F(ScoreFile, OtherFailuresEndAtOnceAndChangeNothing) {
  struct Case {
    const char* what;
    bool exists;
    int failOpen;
    int refuseCreate;
    int refuseReplace;
    const char* message;
  } cases[] = {
      {"open fails", true, 13, 0, 0, "Error: score file cannot be opened (error 13). Press a key."},
      {"a directory", true, 21, 0, 0, "Error: score file cannot be opened (error 21). Press a key."},
      {"cannot be created", false, 0, 30, 0, "Error: score file cannot be created (error 30). Press a key."},
      {"work file cannot be written", true, 0, 0, 28, "Error: score file cannot be rewritten (error 28). Press a key."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.files.clear();
    // The two refuse fields are set anew in each case, with 0 for no failure, but this map keeps
    // its entry until cleared.
    fake.failWith.clear();
    fake.local.clear();
    fake.sleeps.clear();
    if (c.exists) SetList(Descending(99));
    if (c.failOpen) fake.failWith["pedescor.dat"] = c.failOpen;
    fake.refuseCreate = c.refuseCreate;
    fake.refuseReplace = c.refuseReplace;
    fake.FeedKeys(" ");
    EXPECT_EQ(EndGame(5000), 0);
    EXPECT_NE(fake.local.find(c.message), std::string::npos);
    // Only a held file is worth retrying; these errors must be reported without any wait.
    EXPECT_TRUE(fake.sleeps.empty());
    EXPECT_TRUE(fake.keys.empty());
    if (c.exists) {
      EXPECT_EQ(List(), Descending(99));
    } else {
      // A failed creation must not leave an empty or partial file behind.
      EXPECT_FALSE(fake.File("pedescor.dat"));
    }
  }
}

TEST_F(ScoreFile, DamagedFilesGiveAClearList) {
  struct Case {
    const char* what;
    std::string content;
    // Entries keep their file order even when it is wrong: "-1" reads as 65535 yet stays behind
    // 300, and the new game goes third. An overlong line is cut at 79 characters with the rest
    // skipped, so the score after it is still read as a score.
    std::vector<ScoreEntry> kept;  // the old entries that survive, in order
    int position;                  // of a game with 50 points
  } cases[] = {
      {"empty", "", {}, 1},
      {"garbage", "garbage\x01\xfe\nmore garbage", {{0, "more garbage"}}, 1},
      {"text line missing", "300\r\nbob\r\n200", {{300, "bob"}, {200, ""}}, 3},
      {"LF only, blanks and signs", "  +300 points\nbob\n-1\nmax\n", {{300, "bob"}, {65535, "max"}}, 3},
      {"line over 79 characters",
       "300\r\n" + std::string(100, 'a') + "\r\n200\r\ncat\r\n",
       {{300, std::string(79, 'a')}, {200, "cat"}},
       3},
      {"Ctrl-Z in the middle", "300\r\nbob\r\n\x1a" "200\r\ncat\r\n", {{300, "bob"}}, 2},
      {"a number past 16 bits", "99999999999999999999\r\nbig\r\n", {{65535, "big"}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.AddFile("pedescor.dat", c.content);
    int position = EndGame(50);
    std::vector<ScoreEntry> list = List();
    // Stops this test before the comparison; even an empty file must come back padded to 99
    // entries.
    ASSERT_EQ(list.size(), 99u);
    std::vector<ScoreEntry> expected = c.kept;
    if (c.position > 0) {
      EXPECT_EQ(position, c.position);
      expected.insert(expected.begin() + (c.position - 1), ScoreEntry{50, "Ann who died in room 3"});
    }
    while (expected.size() < 99) expected.push_back(kNoOne);
    EXPECT_EQ(list, expected);
  }
}

// One door folder shared by two nodes: an exclusive open of the list is
// refused while another is open, as the file lock does, and another node's
// game ends while the local player types a name.
class SharedFolder : public FakePlatform {
 public:
  int locks = 0;  // exclusive opens not closed yet
  int heldFound = 0;
  // Stays set once any key has been read while the list was open exclusively.
  bool typedUnderLock = false;
  std::function<void()> whileTyping;  // run at the first key typed

  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override {
    // Tested before the real open, so a refused caller gets no file. Opens with DenyNone pass even
    // while the lock is held.
    if (share != Share::DenyNone && locks > 0) {
      ++heldFound;
      error = 11;
      return OpenStatus::Held;
    }
    const OpenStatus status = FakePlatform::OpenRead(name, share, file, error);
    // Only a successful exclusive open is counted; the wrapper gives the count back when the
    // caller destroys the file.
    if (status == OpenStatus::Ok && share == Share::Exclusive) file = std::make_unique<Locked>(std::move(file), locks);
    return status;
  }
  uint8_t ReadLocalKey() override {
    typedUnderLock = typedUnderLock || locks > 0;
    // The exchange empties the hook before running it, so a key read inside the other node's
    // update cannot start it again.
    if (whileTyping) std::exchange(whileTyping, nullptr)();
    return FakePlatform::ReadLocalKey();
  }

 private:
  // Ties the count to the file's lifetime. It refers to the platform's counter, so the platform
  // must outlive every open file.
  class Locked : public InputFile {
   public:
    Locked(std::unique_ptr<InputFile> file, int& locks) : file_(std::move(file)), locks_(locks) { ++locks_; }
    ~Locked() override { --locks_; }
    int Get() override { return file_->Get(); }

   private:
    std::unique_ptr<InputFile> file_;
    int& locks_;
  };
};

// Nobody types a name while holding the list: another node's game that ends
// meanwhile is entered at its first attempt, and the typed name's game goes
// where the list has room for it once the name is in.
TEST(ScoreFileShared, AnotherNodesGameIsEnteredWhileTheLocalPlayerTypes) {
  struct Case {
    const char* what;
    uint16_t ours;
    uint16_t theirs;
    int theirPosition;
    // For 505, the 49 entries from 990 to 510 come first, giving place 50; their 605 entering at
    // 40 moves it to 51. In the last case their 15 is already 99th, and our equal 15 no longer
    // beats it.
    int ourPosition;  // 0: pushed out of the list
  } cases[] = {
      {"theirs comes in above ours", 505, 605, 40, 51},
      {"theirs comes in below ours", 505, 405, 60, 50},
      {"theirs takes the last place ours had", 15, 15, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedFolder fake;
    fake.AddFile("pedescor.dat", ListText(Descending(99)));
    Door ours{fake};
    Door theirs{fake};
    for (Door* door : {&ours, &theirs}) {
      door->caller.doorMode = kDoorSys;
      StartClock(*door);
      door->game.room = 3;
      door->game.highestRoom = 3;
    }
    ours.caller.name = "Local user";
    ours.caller.doorMode = kLocal;
    ours.game.score = c.ours;
    theirs.caller.name = "Bea";
    theirs.game.score = c.theirs;
    // Remains -1 if the hook never runs, which makes the position check fail.
    int theirPosition = -1;
    // Runs nested inside UpdateScores(ours), at the first key of the name.
    fake.whileTyping = [&] { theirPosition = UpdateScores(theirs); };
    fake.FeedKeys("Ann\r");
    EXPECT_EQ(UpdateScores(ours), c.ourPosition);
    EXPECT_EQ(theirPosition, c.theirPosition);
    EXPECT_EQ(fake.heldFound, 0);
    EXPECT_FALSE(fake.typedUnderLock);
    EXPECT_EQ(fake.local.find("network-locked"), std::string::npos);
    EXPECT_EQ(ours.caller.name, "Ann");

    std::vector<ScoreEntry> expected = Descending(99);
    // Theirs is inserted first because it entered first; our position already counts it.
    expected.insert(expected.begin() + (c.theirPosition - 1), ScoreEntry{c.theirs, "Bea who died in room 3"});
    if (c.ourPosition > 0) {
      expected.insert(expected.begin() + (c.ourPosition - 1), ScoreEntry{c.ours, "Ann who died in room 3"});
    }
    // When theirs takes place 99 it leaves 100 entries, and our update cuts the list back to 99
    // although our game does not enter.
    expected.resize(99);
    EXPECT_EQ(ParseList(fake.File("pedescor.dat").value_or("")), expected);
  }
}

// Values wrap modulo 65536: 70000 gives 4464 and -25536 gives 40000. Leading blanks and a sign are
// accepted, reading stops at the first non-digit, and a line without a number gives 0, as does "-
// 5" with its blank after the sign.
TEST(ScoreLine, ReadsScoresByTheirLow16Bits) {
  struct Case {
    const char* line;
    uint16_t score;
  } cases[] = {{"0", 0},           {"120", 120},     {"-25536", 40000}, {"65535", 65535}, {"65536", 0},
               {"-1", 65535},      {"  42abc", 42},  {"+7", 7},         {"abc", 0},       {"", 0},
               {"- 5", 0},         {"70000", 4464}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReadNumber<uint16_t>(c.line, kScoreNumber), c.score);
  }
}

}  // namespace
}  // namespace skarrow

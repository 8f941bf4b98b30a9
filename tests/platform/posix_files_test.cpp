#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace skarrow {
namespace {

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = std::string(SKARROW_BUILD_DIR) + "/scratch-files-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Drain(InputFile& file) {
    std::string s;
    for (int c = file.Get(); c >= 0; c = file.Get()) s.push_back(static_cast<char>(c));
    return s;
  }
  OpenStatus Open(const std::string& name, Share share, std::unique_ptr<InputFile>& file, int& error) {
    return platform_.OpenRead(Path(name), share, file, error);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  PosixPlatform platform_;
  std::string dir_;
};

TEST_F(PosixFiles, ResolvesBackslashesAndCaseLikeDos) {
  std::filesystem::create_directory(Path("Nodes"));
  Write("Nodes/door.sys", "x");
  Write("MAP1.TXT", "m");
  Write("both", "lower");
  Write("BOTH", "upper");
  struct Case {
    std::string asked;
    std::string found;
  } cases[] = {
      {"map1.txt", "MAP1.TXT"},               // case fallback
      {"Nodes\\DOOR.SYS", "Nodes/door.sys"},  // backslash and file case
      {"NODES\\Door.Sys", "Nodes/door.sys"},  // folder case too
      {"BOTH", "BOTH"},                       // the exact name wins
      {"Both", "BOTH"},                       // several matches: first in byte order
      {"nothing.txt", "nothing.txt"},         // no match: the name as given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::string asked = c.asked;
    EXPECT_EQ(ResolvePath(dir_ + "\\" + asked), dir_ + "/" + c.found);
  }
}

TEST_F(PosixFiles, OpenReadsBytesThroughTheCaseFallback) {
  std::string content = "line one\r\n\x1a\xff" + std::string(10000, 'z');
  Write("PEDEPARM.TXT", content);
  std::unique_ptr<InputFile> file;
  int error = -1;
  ASSERT_EQ(Open("pedeparm.txt", Share::DenyNone, file, error), OpenStatus::Ok);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Drain(*file), content);
  EXPECT_EQ(file->Get(), -1);
}

TEST_F(PosixFiles, TellsHeldFromMissingFromFailed) {
  Write("pedescor.dat", "0\r\n");
  Write("plain", "p");
  std::filesystem::create_directory(Path("adir"));
  struct Case {
    const char* what;
    Share first;
    Share second;
    OpenStatus expected;
  } cases[] = {
      {"exclusive blocks exclusive", Share::Exclusive, Share::Exclusive, OpenStatus::Held},
      {"exclusive blocks deny-write", Share::Exclusive, Share::DenyWrite, OpenStatus::Held},
      {"deny-write blocks exclusive", Share::DenyWrite, Share::Exclusive, OpenStatus::Held},
      {"readers share", Share::DenyWrite, Share::DenyWrite, OpenStatus::Ok},
      {"deny-none takes no lock", Share::Exclusive, Share::DenyNone, OpenStatus::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<InputFile> holder, second;
    int error = -1;
    ASSERT_EQ(Open("pedescor.dat", c.first, holder, error), OpenStatus::Ok);
    EXPECT_EQ(Open("PEDESCOR.DAT", c.second, second, error), c.expected);
    if (c.expected == OpenStatus::Held) {
      EXPECT_EQ(error, EAGAIN);
      EXPECT_EQ(second, nullptr);
      holder.reset();  // closing releases the lock
      EXPECT_EQ(Open("pedescor.dat", c.second, second, error), OpenStatus::Ok);
    }
  }

  struct Failure {
    const char* name;
    Share share;
    OpenStatus expected;
    int error;
  } failures[] = {
      {"missing.dat", Share::Exclusive, OpenStatus::Missing, ENOENT},
      {"missing.dat", Share::DenyNone, OpenStatus::Missing, ENOENT},
      {"adir", Share::DenyNone, OpenStatus::Failed, EISDIR},
      {"adir", Share::DenyWrite, OpenStatus::Failed, EISDIR},
      {"adir", Share::Exclusive, OpenStatus::Failed, EISDIR},
      {"plain/inside", Share::DenyWrite, OpenStatus::Failed, ENOTDIR},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    std::unique_ptr<InputFile> file;
    int error = -1;
    EXPECT_EQ(Open(f.name, f.share, file, error), f.expected);
    EXPECT_EQ(error, f.error);
    EXPECT_EQ(file, nullptr);
  }
}

TEST_F(PosixFiles, CreateIfMissingFillsOnlyAMissingOrEmptyFile) {
  int error = -1;
  EXPECT_EQ(platform_.CreateIfMissing(Path("new.dat"), "fresh\r\n", error), OpenStatus::Ok);
  EXPECT_EQ(Read("new.dat"), "fresh\r\n");
  EXPECT_EQ(platform_.CreateIfMissing(Path("NEW.DAT"), "other\r\n", error), OpenStatus::Ok);
  EXPECT_EQ(Read("new.dat"), "fresh\r\n");
  Write("empty.dat", "");
  EXPECT_EQ(platform_.CreateIfMissing(Path("empty.dat"), "filled", error), OpenStatus::Ok);
  EXPECT_EQ(Read("empty.dat"), "filled");

  std::unique_ptr<InputFile> holder;
  ASSERT_EQ(Open("new.dat", Share::DenyWrite, holder, error), OpenStatus::Ok);
  EXPECT_EQ(platform_.CreateIfMissing(Path("new.dat"), "x", error), OpenStatus::Held);
  EXPECT_EQ(platform_.CreateIfMissing(Path("no-such-dir/new.dat"), "x", error), OpenStatus::Failed);
  EXPECT_EQ(error, ENOENT);
  std::filesystem::create_directory(Path("adir"));
  EXPECT_EQ(platform_.CreateIfMissing(Path("adir"), "x", error), OpenStatus::Failed);
  EXPECT_EQ(error, EISDIR);
  // Only the files themselves are left behind, no work files.
  holder.reset();
  auto names = Entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"adir", "empty.dat", "new.dat"}));
}

TEST_F(PosixFiles, ReplaceKeepsTheOldFileWhenNothingCanBeWritten) {
  Write("PEDESCOR.DAT", "old");
  ::chmod(Path("PEDESCOR.DAT").c_str(), 0640);
  int error = -1;
  ASSERT_TRUE(platform_.ReplaceFile(Path("pedescor.dat"), "new", error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Read("PEDESCOR.DAT"), "new");  // the existing name, not a second file
  struct stat st;
  ASSERT_EQ(::stat(Path("PEDESCOR.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries().size(), 1u);

  std::filesystem::create_directory(Path("adir"));
  EXPECT_FALSE(platform_.ReplaceFile(Path("adir"), "new", error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(platform_.ReplaceFile(Path("no-such-dir/x"), "new", error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(Entries().size(), 2u);  // no work file left behind
}

TEST_F(PosixFiles, ReplaceFollowsASymbolicLinkSoASharedFileStaysShared) {
  std::filesystem::create_directory(Path("shared"));
  Write("shared/pedescor.dat", "old");
  std::filesystem::create_symlink(Path("shared/pedescor.dat"), Path("pedescor.dat"));
  int error = -1;
  ASSERT_TRUE(platform_.ReplaceFile(Path("pedescor.dat"), "new", error));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("pedescor.dat")));
  EXPECT_EQ(Read("shared/pedescor.dat"), "new");
}

// FIFOs, devices and directories, named directly or through a link, are
// neither read nor replaced: each fails at once with its error number, and
// the node itself is left as it was. The FIFO has a writer, so a read from it
// would wait for good; the device reads zeros without end.
TEST_F(PosixFiles, NonRegularFilesFailAtOnceAndAreLeftAlone) {
  std::filesystem::create_directory(Path("elsewhere"));
  ASSERT_EQ(::mkfifo(Path("elsewhere/fifo").c_str(), 0644), 0);
  const int writer = ::open(Path("elsewhere/fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // A device node of our own where that is allowed (a copy of /dev/zero), so
  // a fault could never replace the system's; else the system's, which an
  // unprivileged test cannot harm.
  std::string device = Path("elsewhere/zero");
  if (::mknod(device.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
    if (::geteuid() == 0) GTEST_SKIP() << "no device node can be made";
    device = "/dev/zero";
  }
  std::filesystem::create_directory(Path("elsewhere/adir"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(Path("elsewhere/fifo"), Path("to-fifo"));
  std::filesystem::create_symlink(device, Path("to-device"));
  std::filesystem::create_symlink(Path("elsewhere/adir"), Path("to-dir"));
  std::filesystem::create_directory(Path("adir"));
  struct Case {
    const char* name;
    int error;
    std::filesystem::file_type kind;  // what the name leads to, before and after
  } cases[] = {
      {"fifo", EINVAL, std::filesystem::file_type::fifo},
      {"to-fifo", EINVAL, std::filesystem::file_type::fifo},
      {"to-device", EINVAL, std::filesystem::file_type::character},
      {"adir", EISDIR, std::filesystem::file_type::directory},
      {"to-dir", EISDIR, std::filesystem::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Share share : {Share::DenyNone, Share::DenyWrite, Share::Exclusive}) {
      std::unique_ptr<InputFile> file;
      int error = -1;
      EXPECT_EQ(Open(c.name, share, file, error), OpenStatus::Failed);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(file, nullptr);
    }
    int error = -1;
    EXPECT_EQ(platform_.CreateIfMissing(Path(c.name), "fresh", error), OpenStatus::Failed);
    EXPECT_EQ(error, c.error);
    error = -1;
    EXPECT_FALSE(platform_.ReplaceFile(Path(c.name), "new", error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(std::filesystem::status(Path(c.name)).type(), c.kind);
  }
  ::close(writer);
  // No work file was left anywhere.
  EXPECT_EQ(Entries().size(), 6u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("elsewhere")), {}), device == "/dev/zero" ? 2 : 3);
}

// An attempt at a lock that another copy holds waits a quarter of a second
// for it: a lock given up within that time is taken, one held longer is
// reported held once the time is up.
TEST_F(PosixFiles, AnAttemptWaitsAMomentForAHeldLock) {
  Write("pedescor.dat", "0\r\n");
  struct Case {
    const char* what;
    int holdMs;
    OpenStatus expected;
    int atLeastMs;
    int atMostMs;
  } cases[] = {
      {"given up after 50 ms", 50, OpenStatus::Ok, 40, 200},
      {"held for a second", 1000, OpenStatus::Held, 240, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<InputFile> holder;
    int error = -1;
    ASSERT_EQ(Open("pedescor.dat", Share::Exclusive, holder, error), OpenStatus::Ok);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
      holder.reset();
    });
    for (Share share : {Share::Exclusive, Share::DenyWrite}) {
      const auto start = std::chrono::steady_clock::now();
      std::unique_ptr<InputFile> file;
      EXPECT_EQ(Open("pedescor.dat", share, file, error), c.expected);
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (share == Share::Exclusive) {
        EXPECT_GE(ms, c.atLeastMs);
        EXPECT_LE(ms, c.atMostMs);
      }
      if (c.expected == OpenStatus::Held) {
        EXPECT_EQ(error, EAGAIN);
      }
    }
    release.join();
  }
}

// Threads act as separate copies of the program (each open is a file
// description of its own). Each one that gets the exclusive lock reads a
// counter and replaces the file with the counter plus one. A lock taken on a
// file that had just been replaced would let two of them read the same value
// and lose an increment; the check of the locked file against the name
// prevents that. A copy that finds the lock held waits a moment for it, so
// nearly every try succeeds; they go on until 2000 increments are done.
TEST_F(PosixFiles, ExclusiveLockSurvivesReplacementsWithoutLostUpdates) {
  constexpr int kIncrements = 2000;
  Write("counter", "0");
  std::atomic<int> successes{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000 && successes < kIncrements; ++i) {
        std::unique_ptr<InputFile> file;
        int error = 0;
        if (platform_.OpenRead(Path("counter"), Share::Exclusive, file, error) != OpenStatus::Ok) continue;
        int value = std::atoi(Drain(*file).c_str());
        std::unique_ptr<InputFile> byName;
        if (platform_.OpenRead(Path("counter"), Share::DenyNone, byName, error) != OpenStatus::Ok ||
            std::atoi(Drain(*byName).c_str()) != value) {
          ++mismatches;
        }
        if (platform_.ReplaceFile(Path("counter"), std::to_string(value + 1), error)) ++successes;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GE(successes.load(), kIncrements);
  EXPECT_EQ(Read("counter"), std::to_string(successes.load()));
}

}  // namespace
}  // namespace skarrow

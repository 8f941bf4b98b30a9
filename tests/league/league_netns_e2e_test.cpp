// The league at scale, each board a host of its own: network namespaces on
// one bridge (made here with ip netns and veth, in a namespace of their
// own, so nothing of this machine's network is touched), the hub's binkd on
// its host, every board's event polling it from its own address, and
// nftables in a board's host making its polls fail. A hub and N boards
// (3 here; bench/league_scale.sh runs 50 with 200 games each), 10 % of the
// polls failing while the faults last and one board cut off for two
// rounds; once the faults end, every board's table holds every game exactly
// once within two rounds. Prints the figures: rounds to converge, the
// merge's time per 10,000 games, packet and table sizes, the ledger's size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "league_net.h"
#include "text/format.h"

namespace skarrow {
namespace {

using leaguetest::LeagueNet;
using leaguetest::Run;

int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The namespaces of one run, removed again however the test ends.
class Hosts {
 public:
  Hosts() : tag_("skl" + std::to_string(::getpid())) {}
  ~Hosts() {
    for (const std::string& ns : made_) Run({"ip", "netns", "del", ns});
  }
  std::string Bridge() const { return tag_ + "-br"; }
  std::string Host(int n) const { return tag_ + "-" + std::to_string(n); }
  // An address on the bridge's network for host n (0: the hub), in the
  // range set aside for benchmarking networks (198.18.0.0/15).
  static std::string Address(int n) { return "198.18." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1); }
  // The full path: the hub's binkd is started without a search of PATH.
  std::vector<std::string> Exec(int n) const {
    return {std::filesystem::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "/sbin/ip", "netns", "exec", Host(n)};
  }

  // The bridge's namespace and bridge; an empty text when it worked.
  std::string MakeBridge() {
    for (const std::vector<std::string>& cmd :
         std::vector<std::vector<std::string>>{{"ip", "netns", "add", Bridge()},
                                               {"ip", "-n", Bridge(), "link", "add", "br0", "type", "bridge"},
                                               {"ip", "-n", Bridge(), "link", "set", "br0", "up"}}) {
      const auto r = Run(cmd);
      if (cmd[2] == "add" && r.code == 0) made_.push_back(Bridge());
      if (r.code != 0) return r.output;
    }
    return "";
  }
  std::string MakeHost(int n) {
    const std::string ns = Host(n);
    // Appended, not "v" + ...: GCC 12 at -O3 takes that for an overlapping
    // copy (a false -Wrestrict).
    std::string veth = "v";
    veth += std::to_string(n);
    auto r = Run({"ip", "netns", "add", ns});
    if (r.code != 0) return r.output;
    made_.push_back(ns);
    for (const std::vector<std::string>& cmd : std::vector<std::vector<std::string>>{
             {"ip", "-n", Bridge(), "link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", ns},
             {"ip", "-n", Bridge(), "link", "set", veth, "master", "br0", "up"},
             {"ip", "-n", ns, "addr", "add", Address(n) + "/15", "dev", "eth0"},
             {"ip", "-n", ns, "link", "set", "eth0", "up"},
             {"ip", "-n", ns, "link", "set", "lo", "up"}}) {
      r = Run(cmd);
      if (r.code != 0) return r.output;
    }
    return "";
  }
  // Polls from host n are refused (a reset), or go through again.
  bool Cut(int n, bool cut) {
    if (cut) {
      return Run({"ip", "netns", "exec", Host(n), "nft", "add table inet fault; add chain inet fault out { type filter "
                  "hook output priority 0; policy accept; }; add rule inet fault out ip daddr " + Address(0) +
                  " tcp dport 24554 reject with tcp reset"}).code == 0;
    }
    return Run({"ip", "netns", "exec", Host(n), "nft", "delete table inet fault"}).code == 0;
  }

 private:
  std::string tag_;
  std::vector<std::string> made_;
};

TEST(LeagueNetns, ManyBoardsConvergeWithinTwoRoundsAfterTheFaults) {
  const std::string missing = leaguetest::WhyNoLeague();
  if (!missing.empty()) GTEST_SKIP() << missing;
  if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  if (leaguetest::Run({"nft", "--version"}).code != 0) GTEST_SKIP() << "apt-get install nftables";
  const int boards = EnvOr("SKARROW_LEAGUE_BOARDS", 3);
  const int games = EnvOr("SKARROW_LEAGUE_GAMES", 20);
  const int faultRounds = 3;
  Hosts hosts;
  const std::string bridge = hosts.MakeBridge();
  if (!bridge.empty()) GTEST_SKIP() << "network namespaces cannot be made here: " << bridge;
  for (int n = 0; n <= boards; ++n) {
    const std::string problem = hosts.MakeHost(n);
    if (!problem.empty()) GTEST_SKIP() << "network namespaces cannot be made here: " << problem;
  }
  LeagueNet net("LeagueNetns");
  net.InitHub(hosts.Address(0) + ":24554");
  std::vector<std::string> names;
  for (int i = 1; i <= boards; ++i) {
    names.push_back("B");  // appended, for the same false -Wrestrict
    names.back() += std::to_string(i);
    net.AddBoard(names.back(), i, hosts.Address(i) + ":24554");
    net.SetBoardPrefix(names.back(), hosts.Exec(i));
  }
  net.StartHub(hosts.Exec(0));
  std::mt19937 random(EnvOr("SKARROW_LEAGUE_SEED", 2027));
  // The games come in over the fault rounds, a third each time.
  int played = 0;
  auto playShare = [&](int round) {
    const int upTo = games * (round + 1) / faultRounds;
    for (int i = 0; i < boards; ++i) {
      std::vector<std::pair<std::string, uint16_t>> list;
      for (int g = played; g < upTo; ++g) {
        list.emplace_back(Format("p%d", g), static_cast<uint16_t>(random() % 65536));
      }
      ASSERT_TRUE(leaguetest::EndGamesAt(net.At(names[static_cast<std::size_t>(i)]).door, list));
    }
    played = upTo;
  };
  const int cutOff = boards;  // the last board is cut off for two rounds
  int failedPolls = 0;
  int polls = 0;
  double longestMergeS = 0;
  int64_t mostGamesMerged = 0;
  std::size_t largestPacket = 0;
  auto round = [&](bool faults, int number) {
    for (int i = 1; i <= boards; ++i) {
      const bool cut = faults && (i == cutOff ? number < 2 : random() % 10 == 0);
      if (cut) {
        ASSERT_TRUE(hosts.Cut(i, true));
      }
      const int code = net.DailyEvent(names[static_cast<std::size_t>(i - 1)]);
      if (cut) {
        ASSERT_TRUE(hosts.Cut(i, false));
      }
      ++polls;
      EXPECT_EQ(code, cut ? 2 : 0) << net.LastOutput();
      failedPolls += code == 2 ? 1 : 0;
    }
    for (const std::string& b : names) {
      for (const std::string& f : leaguetest::FilesIn(net.Hub("members/" + b + "/in"))) {
        largestPacket = std::max<std::size_t>(largestPacket, std::filesystem::file_size(net.Hub("members/" + b + "/in/" + f)));
      }
    }
    const int64_t before = static_cast<int64_t>(net.LedgerIds().size());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(net.Merge(), 0) << net.LastOutput();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t merged = static_cast<int64_t>(net.LedgerIds().size()) - before;
    if (merged > mostGamesMerged) {
      mostGamesMerged = merged;
      longestMergeS = seconds;
    }
  };
  for (int r = 0; r < faultRounds; ++r) {
    playShare(r);
    round(true, r);
  }
  const auto all = net.AllJournalIds();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(boards * games));
  int converged = -1;
  for (int r = 1; r <= 4 && converged < 0; ++r) {
    round(false, r);
    bool everywhere = net.LedgerIds() == all;
    for (const std::string& b : names) everywhere = everywhere && net.TableIds(b) == all;
    if (everywhere) converged = r;
  }
  EXPECT_GE(converged, 1);
  EXPECT_LE(converged, 2) << "rounds after the faults until every board's table holds every game once";
  const auto ledger = std::filesystem::file_size(net.Hub("ledger.db"));
  const auto table = std::filesystem::file_size(net.At(names[0]).Path("table.dat"));
  const double perTenThousand = mostGamesMerged > 0 ? longestMergeS * 10000.0 / static_cast<double>(mostGamesMerged) : 0;
  std::printf("%d boards x %d games on their own hosts: %d of %d polls failed; converged %d round(s) after the "
              "faults\n",
              boards, games, failedPolls, polls, converged);
  std::printf("merge: %lld games in %.3f s (%.2f s per 10,000 games); largest packet %zu bytes; table %ju bytes; "
              "ledger %ju bytes\n",
              static_cast<long long>(mostGamesMerged), longestMergeS, perTenThousand, largestPacket,
              static_cast<uintmax_t>(table), static_cast<uintmax_t>(ledger));
  ::testing::Test::RecordProperty("rounds_to_converge", converged);
  ::testing::Test::RecordProperty("ledger_bytes", std::to_string(ledger));
  net.StopHub();
}

}  // namespace
}  // namespace skarrow

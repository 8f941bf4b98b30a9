// Replays every saved input of every fuzz target through the target itself:
// the crash inputs the fuzzers found (fuzz/regressions/<target>/) and the seed
// corpora (fuzz/corpus/<target>/). One test per target and folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "harness/fuzz_target.h"

namespace skarrow::fuzz {

void FuzzFailure(const std::string& what) {
  ADD_FAILURE() << "broken rule: " << what;
  throw ProgramExit{kAbandonedRun};
}

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> inputs;
  if (!std::filesystem::is_directory(dir)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class Replay : public ::testing::Test {
 public:
  Replay(TargetBody body, std::filesystem::path dir) : body_(body), dir_(std::move(dir)) {}

  void TestBody() override {
    const std::vector<std::filesystem::path> inputs = InputsIn(dir_);
    for (const auto& path : inputs) {
      SCOPED_TRACE(path.string());
      std::ifstream in(path, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      // A broken rule ends the input's run with a ProgramExit of its own; the
      // failure is already recorded.
      try {
        body_(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      } catch (const ProgramExit&) {
      }
    }
    RecordProperty("inputs", static_cast<int>(inputs.size()));
  }

 private:
  TargetBody body_;
  std::filesystem::path dir_;
};

}  // namespace skarrow::fuzz

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using skarrow::fuzz::Replay;
  const fs::path root = fs::path(SKARROW_SOURCE_DIR) / "fuzz";
  for (const auto& target : skarrow::fuzz::Targets()) {
    for (const char* folder : {"regressions", "corpus"}) {
      const fs::path dir = root / folder / target.name;
      if (skarrow::fuzz::InputsIn(dir).empty()) continue;
      const std::string name = std::string(folder) == "corpus" ? "Corpus" : "Regressions";
      ::testing::RegisterTest(name.c_str(), target.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [body = target.body, dir]() -> ::testing::Test* { return new Replay(body, dir); });
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skarrow {

// What CheckPlatform::Terminate throws: the game wanted to end the program
// while a room was being loaded (a file it could not read, for instance).
struct CheckerExit {
  int code = 0;
};

// A platform for running the game's own loader over a folder of rooms: files
// come from that folder, whatever the game writes to either screen is thrown
// away (what the loader finds comes to the checker as records), every key
// asked for is 'Y' (so the Proceed question after errors is answered yes), the
// clock stands still, and Terminate throws CheckerExit. Nothing is ever
// written to the folder. A file is read as it is taken, a piece at a time,
// never held whole: a map of any size costs the checker no more memory than
// the loader's own line limits allow.
class CheckPlatform : public Platform {
 public:
  explicit CheckPlatform(std::string folder) : folder_(std::move(folder)) {}

  // True when the folder holds a file of that name (any case).
  bool Exists(const std::string& name) const;

  void WriteLocal(std::string_view) override {}
  bool LocalKeyWaiting() override { return true; }
  uint8_t ReadLocalKey() override { return 'Y'; }
  bool LocalScreenSeen() override { return false; }
  int64_t ClockMs() override { return 0; }
  int64_t WallSeconds() override { return 0; }
  void SleepMs(int) override {}
  void SleepUntilMs(int64_t) override {}
  void SleepThroughHangup(int) override {}
  void IdleWait(std::optional<int32_t>, bool) override {}
  bool HangupPending() override { return false; }
  void ChooseLine(const LineChoice&) override {}
  uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) override;
  void DropLine() override {}
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override;
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content, int& error) override;
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override;
  OpenStatus AppendFile(const std::string& name, std::string_view content, int& error) override;
  [[noreturn]] void Terminate(int code) override;

 private:
  std::string PathOf(const std::string& name) const;

  std::string folder_;
};

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skarrow {

// The platform of a tool that only reads a door folder's files: names are
// taken in that folder, each open takes the door's own locks (a deny-write
// open waits while an update holds the list), waits really wait, and there
// is no console, no caller and no file written. Terminate ends the process.
class ScoresPlatform : public Platform {
 public:
  explicit ScoresPlatform(std::string folder) : folder_(std::move(folder)) {}

  void WriteLocal(std::string_view) override {}
  bool LocalKeyWaiting() override { return false; }
  uint8_t ReadLocalKey() override { return 0; }
  bool LocalScreenSeen() override { return false; }
  int64_t ClockMs() override;
  int64_t WallSeconds() override;
  void SleepMs(int milliseconds) override;
  void SleepUntilMs(int64_t dueMs) override;
  void SleepThroughHangup(int milliseconds) override { SleepMs(milliseconds); }
  void IdleWait(std::optional<int32_t>, bool) override { SleepMs(100); }
  bool HangupPending() override { return false; }
  void ChooseLine(const LineChoice&) override {}
  uint16_t Int14(uint8_t, uint8_t, uint16_t) override { return 0; }
  void DropLine() override {}
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file, int& error) override;
  OpenStatus CreateIfMissing(const std::string&, std::string_view, int& error) override;
  bool ReplaceFile(const std::string&, std::string_view, int& error) override;
  OpenStatus AppendFile(const std::string&, std::string_view, int& error) override;
  [[noreturn]] void Terminate(int code) override;

 private:
  std::string folder_;
};

}  // namespace skarrow

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skarrow {

struct Door;

// What CheckPlatform::Terminate throws: the game wanted to end the program
// while a room was being loaded (a file it could not read, for instance).
struct CheckerExit {
  int code = 0;
};

// A platform for running the game's own loader over a folder of rooms: files
// come from that folder, whatever the game writes to either screen is kept
// instead of shown, every key asked for is 'Y' (so the Proceed question after
// errors is answered yes), the clock stands still, and Terminate throws
// CheckerExit. Nothing is ever written to the folder.
class CheckPlatform : public Platform {
 public:
  explicit CheckPlatform(std::string folder) : folder_(std::move(folder)) {}

  // The door whose mapLine is noted with every text the game writes.
  void Attach(const Door* door) { door_ = door; }

  // One text the game wrote to the local screen, with the map line being
  // handled at that moment (0: none).
  struct LocalText {
    int mapLine = 0;
    std::string text;
  };
  // The last file opened for reading, as its lines (CR before LF dropped,
  // cut at a Ctrl-Z), with the map line that was being handled when the game
  // took the first character of each line (-1: never taken).
  struct OpenedFile {
    std::string name;
    std::vector<std::string> lines;
    std::vector<int> mapLineAtStart;
  };

  // Forgets what was captured so far (before each room).
  void Clear();
  const std::vector<LocalText>& localTexts() const { return local_; }
  const std::string& remote() const { return remote_; }
  int keysAnswered() const { return keysAnswered_; }
  const OpenedFile& lastFile() const { return file_; }
  // True when the folder holds a file of that name (any case).
  bool Exists(const std::string& name) const;

  void WriteLocal(std::string_view bytes) override;
  bool LocalKeyWaiting() override { return true; }
  uint8_t ReadLocalKey() override;
  bool LocalScreenSeen() override { return false; }
  int32_t Now() override { return 0; }
  void SleepMs(int) override {}
  void SleepThroughHangup(int) override {}
  void IdleWait() override {}
  bool HangupPending() override { return false; }
  void ChooseLine(const LineChoice&) override {}
  uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) override;
  void DropLine() override {}
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override;
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content, int& error) override;
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override;
  [[noreturn]] void Terminate(int code) override;

  // The line being handled, for the file reader.
  int CurrentMapLine() const;
  void NoteLineStart(std::size_t line);

 private:
  std::string PathOf(const std::string& name) const;

  std::string folder_;
  const Door* door_ = nullptr;
  std::vector<LocalText> local_;
  std::string remote_;
  int keysAnswered_ = 0;
  OpenedFile file_;
};

}  // namespace skarrow

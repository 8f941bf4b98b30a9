#include "check_platform.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/door.h"
#include "platform/posix/posix_platform.h"

namespace skarrow {

namespace {

constexpr char kCtrlZ = 26;

// The whole file in memory. Every character the game takes is served from
// here; the first character of each line tells the platform which map line
// the loader was handling when it began to read that line.
class CapturedFile : public InputFile {
 public:
  CapturedFile(CheckPlatform& platform, std::string content, std::vector<std::size_t> lineStarts)
      : platform_(platform), content_(std::move(content)), lineStarts_(std::move(lineStarts)) {}

  int Get() override {
    if (pos_ >= content_.size()) return -1;
    if (nextLine_ < lineStarts_.size() && lineStarts_[nextLine_] == pos_) {
      platform_.NoteLineStart(nextLine_);
      ++nextLine_;
    }
    return static_cast<unsigned char>(content_[pos_++]);
  }

 private:
  CheckPlatform& platform_;
  std::string content_;
  std::vector<std::size_t> lineStarts_;
  std::size_t pos_ = 0;
  std::size_t nextLine_ = 0;
};

}  // namespace

void CheckPlatform::Clear() {
  local_.clear();
  remote_.clear();
  keysAnswered_ = 0;
  file_ = OpenedFile{};
}

std::string CheckPlatform::PathOf(const std::string& name) const {
  return ResolvePath(folder_ + "/" + name);
}

bool CheckPlatform::Exists(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return in.good();
}

int CheckPlatform::CurrentMapLine() const { return door_ != nullptr ? door_->mapLine : 0; }

void CheckPlatform::NoteLineStart(std::size_t line) {
  if (line < file_.mapLineAtStart.size()) file_.mapLineAtStart[line] = CurrentMapLine();
}

void CheckPlatform::WriteLocal(std::string_view bytes) {
  local_.push_back(LocalText{CurrentMapLine(), std::string(bytes)});
}

uint8_t CheckPlatform::ReadLocalKey() {
  ++keysAnswered_;
  return 'Y';
}

uint16_t CheckPlatform::Int14(uint8_t function, uint8_t al, uint16_t) {
  switch (function) {
    case kInt14Send:
      remote_.push_back(static_cast<char>(al));
      return 0;
    case kInt14Init:
      return kFossilSignature;
    case kInt14Status:
      return kStatusCarrier | kStatusClearToSend;
    default:
      return 0;
  }
}

OpenStatus CheckPlatform::OpenRead(const std::string& name, Share, std::unique_ptr<InputFile>& file,
                                   int& error) {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) {
    error = ENOENT;
    return OpenStatus::Missing;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = EIO;
    return OpenStatus::Failed;
  }

  file_ = OpenedFile{};
  file_.name = name;
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos < content.size() && content[pos] != kCtrlZ) {
    starts.push_back(pos);
    std::string line;
    while (pos < content.size() && content[pos] != '\n' && content[pos] != kCtrlZ) {
      line.push_back(content[pos++]);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    file_.lines.push_back(line);
    if (pos < content.size() && content[pos] == '\n') ++pos;
  }
  file_.mapLineAtStart.assign(file_.lines.size(), -1);
  file = std::make_unique<CapturedFile>(*this, std::move(content), std::move(starts));
  error = 0;
  return OpenStatus::Ok;
}

OpenStatus CheckPlatform::CreateIfMissing(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return OpenStatus::Failed;
}

bool CheckPlatform::ReplaceFile(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return false;
}

void CheckPlatform::Terminate(int code) { throw CheckerExit{code}; }

}  // namespace skarrow

#include "check_platform.h"

#include <array>
#include <cerrno>
#include <fstream>

#include "platform/posix/posix_platform.h"

namespace skarrow {

namespace {

// A file read a piece at a time as the reader takes it.
class StreamInput : public InputFile {
 public:
  explicit StreamInput(const std::string& path) : in_(path, std::ios::binary) {
    // A name that opens but cannot be read (a folder) fails here, at once,
    // as it would when the whole file was read.
    if (in_.is_open()) in_.peek();
  }
  bool Opened() const { return in_.is_open(); }
  bool Unreadable() const { return in_.bad(); }

  int Get() override {
    if (pos_ == len_ && !Fill()) return -1;
    return buffer_[pos_++];
  }

 private:
  // A read error later on counts as the end of the file, as it does in play.
  bool Fill() {
    if (!in_.good()) return false;
    in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
    len_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    return len_ > 0;
  }

  std::ifstream in_;
  std::array<unsigned char, 64 * 1024> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace

std::string CheckPlatform::PathOf(const std::string& name) const {
  return ResolvePath(folder_ + "/" + name);
}

bool CheckPlatform::Exists(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return in.good();
}

uint16_t CheckPlatform::Int14(uint8_t function, uint8_t, uint16_t) {
  switch (function) {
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
  auto stream = std::make_unique<StreamInput>(PathOf(name));
  if (!stream->Opened()) {
    error = ENOENT;
    return OpenStatus::Missing;
  }
  if (stream->Unreadable()) {
    error = EIO;
    return OpenStatus::Failed;
  }
  file = std::move(stream);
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

OpenStatus CheckPlatform::AppendFile(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return OpenStatus::Failed;
}

void CheckPlatform::Terminate(int code) { throw CheckerExit{code}; }

}  // namespace skarrow

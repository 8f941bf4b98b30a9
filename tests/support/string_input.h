#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace skarrow {

// A file whose bytes are a string, read from the start.
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string content) : content_(std::move(content)) {}
  int Get() override { return pos_ < content_.size() ? static_cast<unsigned char>(content_[pos_++]) : -1; }

 private:
  std::string content_;
  std::size_t pos_ = 0;
};

}  // namespace skarrow

#pragma once

#include <cstddef>
#include <string>

#include "text/input_file.h"

namespace skarrow {

// A file whose bytes are held in memory, read from the start (the map
// checker serves the game its files so; tests hand them in).
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string content) : content_(std::move(content)) {}
  int Get() override { return pos_ < content_.size() ? static_cast<unsigned char>(content_[pos_++]) : -1; }

 private:
  std::string content_;
  std::size_t pos_ = 0;
};

}  // namespace skarrow

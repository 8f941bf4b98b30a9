#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace skarrow {

// Reads a file in DOS text mode: a CR right before a LF is dropped and a
// Ctrl-Z (26) ends the file. Pure code over InputFile, no OS access.
class TextReader {
 public:
  explicit TextReader(InputFile& file) : file_(file) {}

  // The next character, or -1 at the end of the file.
  int Get();
  // The next character without taking it, or -1 at the end of the file.
  int Peek();
  bool AtEnd() { return Peek() < 0; }

  // Reads up to and including a line feed, until `limit` characters other
  // than the line feed were read (a line feed right after them still belongs
  // to the line), or until the end of the file. The line feed, when read,
  // stays in `line`. Returns false when nothing at all was read.
  bool ReadLine(std::string& line, std::size_t limit);

 private:
  int Raw();
  int Translate();
  InputFile& file_;
  int rawPending_ = -2;  // a raw byte read ahead after a CR, -2 when none
  int peeked_ = -2;      // a translated character read ahead, -2 when none
  bool ended_ = false;
};

}  // namespace skarrow

#pragma once

#include "text/input_file.h"

namespace skarrow {

// Reads a file in DOS text mode: a CR right before a LF is dropped and a
// Ctrl-Z (26) ends the file. Pure code over InputFile, no OS access; lines
// are read with ReadLine (line_reader.h).
class TextReader {
 public:
  explicit TextReader(InputFile& file) : file_(file) {}

  // The next character, or -1 at the end of the file.
  int Get() {
    const int c = Peek();
    if (c >= 0) peeked_ = -2;
    return c;
  }
  // The next character without taking it, or -1 at the end of the file.
  int Peek() {
    if (peeked_ == -2) peeked_ = Translate();
    return peeked_;
  }
  bool AtEnd() { return Peek() < 0; }

 private:
  int Raw();
  int Translate();
  InputFile& file_;
  int rawPending_ = -2;  // a raw byte read ahead after a CR, -2 when none
  int peeked_ = -2;      // a translated character read ahead, -2 when none
  bool ended_ = false;
};

}  // namespace skarrow

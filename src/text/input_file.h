#pragma once

namespace skarrow {

// A file opened for reading. Get() hands out the raw bytes; the text-mode
// reader in text_reader.h does the DOS translation on top of it. Closing the
// file (destroying the object) releases whatever the one who opened it holds
// (the platform's files: their lock).
class InputFile {
 public:
  virtual ~InputFile() = default;
  // The next byte, or -1 at the end of the file.
  virtual int Get() = 0;
};

}  // namespace skarrow

/*
 * Gives the game's loader a folder to read from and fixed answers to whatever else it asks.
 * OpenRead takes a file into memory, keeps its lines for the checker and hands the loader the same
 * bytes. The calls that would write refuse with EACCES, and Terminate leaves by an exception,
 * which the code driving the loader has to catch.
 */
#include "check_platform.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/line_reader.h"
#include "platform/posix/posix_platform.h"
#include "platform/string_input.h"
#include "platform/text_reader.h"

namespace skarrow {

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

  // Reset first, so that lines of an earlier file do not mix with these. A failed open returns
  // above and leaves the earlier record.
  file_ = OpenedFile{};
  file_.name = name;
  // Split in text mode, as the game reads it, but with no limit on a line.
  StringInput whole(content);
  TextReader reader(whole);
  std::string line;
  // No line can be longer than the file, so its size serves as the limit.
  while (ReadLine(reader, line, content.size(), LongLine::GoOn)) {
    if (line.back() == '\n') line.pop_back();
    file_.lines.push_back(line);
  }
  // The move comes last: the loop above still uses content.
  file = std::make_unique<StringInput>(std::move(content));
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

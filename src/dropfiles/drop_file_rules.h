#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skarrow {

struct Door;

// The rules the drop-file readers share.

// The number that begins at the fourth character ("COM2" gives 2), read as
// kDropFileNumber (text/number_text.h) reads every number of a drop file. A line of
// three characters or fewer, line end included, gives COM port 0.
uint8_t PortLine(std::string_view line);
// `line` without its final line feed.
std::string_view TextLine(std::string_view line);
// A caller's name as the program keeps it: cut to kNameLimit characters and
// made inert (InertText): control bytes become blanks, CP437 letters stay.
std::string CallerName(std::string_view text);

// Opens door.caller.dropPath + `name` for reading, sharing it with everyone;
// when that file does not exist and `otherName` is given, that one instead.
// When nothing opens: `errorFormat` with the full first name, through
// FailDropFile, so it returns only an open file.
std::unique_ptr<InputFile> OpenDropFile(Door& door, const std::string& name, const char* errorFormat,
                                        const std::string& otherName = "");
// A drop file that can't be used: `message` on the local screen only and in
// the log as an error (with `logFields` after it, " errno=2"), a 4-second
// pause and the exit routine. Every drop-file failure ends here.
[[noreturn]] void FailDropFile(Door& door, const std::string& message, std::string_view logFields = {});

// A line of a text drop file is read with LongLine::GoOnLineFeedCounted: at
// most this many characters in all, the line end included; the rest of a
// longer line is the next line.
inline constexpr std::size_t kDropLineLimit = 79;

}  // namespace skarrow

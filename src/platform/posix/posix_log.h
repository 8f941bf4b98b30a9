#pragma once

#include <memory>
#include <string>

#include "platform/log_sink.h"

namespace skarrow {

// Where the system log listens on Linux (journald or a syslog daemon).
inline constexpr const char* kSystemLogSocket = "/dev/log";

// The node's log for a target as Platform::OpenLog takes it: "syslog" (any
// case; also the default, SystemLogChoice::Default, when `target` and the
// environment's SKARROW_LOG are empty), "none" (no log: nothing), or a file
// name (a backslash counts as a folder separator).
std::unique_ptr<LogSink> OpenPosixLog(const std::string& target);

// Whether the sysop asked for the system log, or it is the log nobody chose.
// A machine without a system log (a container, no syslog daemon) is no fault
// of the sysop's: the default log then drops each line without a word, as
// syslog(3) does, and tries the socket again with the next one. A system log
// the sysop named fails instead, so that the door says so once.
enum class SystemLogChoice { Named, Default };

// The system log at `socketPath`, ident "skarrow", facility user: each line
// is one datagram, "<pri>Mmm dd hh:mm:ss skarrow[pid]: line", sent without
// waiting. A full socket drops the line.
std::unique_ptr<LogSink> OpenSystemLog(const std::string& socketPath,
                                       SystemLogChoice choice = SystemLogChoice::Named);

// A file of lines "2024-05-01T12:34:56+0200 skarrow[pid]: line". Each line
// opens the file anew (O_APPEND, created when missing), goes out in one
// write() and closes it again, so lines of many nodes stay whole, a rotated
// log is followed, and a folder that has gone is seen at once. A write past
// the process's file-size limit (the door ignores SIGXFSZ) fails like one on
// a full disk, with "File too large". The file cannot be turned against the
// door's user: a symbolic link is followed only when it belongs to that user
// or to root, and a folder that others can write (mode o+w) holds no log
// file, unless it is sticky (as /tmp) and the file, or the link, is the
// door's own. When the file cannot be written or is refused, that is said
// once in the system log at
// `fallbackSocket` as well (empty: not).
std::unique_ptr<LogSink> OpenFileLog(const std::string& path, const std::string& fallbackSocket);

}  // namespace skarrow

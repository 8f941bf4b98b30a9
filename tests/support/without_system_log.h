#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace skarrow {

// A program and its arguments, as a PtySession starts them.
struct Command {
  std::string binary;
  std::vector<std::string> args;
};

// `binary` with `args` as on a machine without a system log (a container, no
// syslog daemon). Where this machine has a /dev/log, the program runs in a
// mount namespace of its own in which /dev/null lies over it; that needs
// root: nothing then.
inline std::optional<Command> WithoutSystemLog(const std::string& binary, const std::vector<std::string>& args) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status("/dev/log", error))) return Command{binary, args};
  if (::geteuid() != 0) return std::nullopt;
  Command hidden{"/usr/bin/unshare", {"-m", "sh", "-c", "mount --bind /dev/null /dev/log && exec \"$0\" \"$@\"", binary}};
  hidden.args.insert(hidden.args.end(), args.begin(), args.end());
  return hidden;
}

}  // namespace skarrow

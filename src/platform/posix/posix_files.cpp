// Placeholder until this part is written.
#include "platform/posix/posix_platform.h"
namespace skarrow {
std::string ResolvePath(const std::string& name) { return name; }
OpenStatus PosixPlatform::OpenRead(const std::string&, Share, std::unique_ptr<InputFile>&, int& error) { error = 2; return OpenStatus::Missing; }
OpenStatus PosixPlatform::CreateIfMissing(const std::string&, std::string_view, int& error) { error = 13; return OpenStatus::Failed; }
bool PosixPlatform::ReplaceFile(const std::string&, std::string_view, int& error) { error = 13; return false; }
}  // namespace skarrow

// Placeholder until this part is written.
#include "platform/posix/posix_platform.h"
#include <cstdlib>
#include <unistd.h>
namespace skarrow {
struct PosixPlatform::Console {};
PosixPlatform::PosixPlatform() : console_(std::make_unique<Console>()) {}
PosixPlatform::~PosixPlatform() = default;
void PosixPlatform::WriteLocal(std::string_view bytes) { if (::write(1, bytes.data(), bytes.size()) < 0) {} }
bool PosixPlatform::LocalKeyWaiting() { return false; }
uint8_t PosixPlatform::ReadLocalKey() { return 0; }
bool PosixPlatform::HangupPending() { return false; }
void PosixPlatform::Terminate(int code) { std::exit(code); }
}  // namespace skarrow

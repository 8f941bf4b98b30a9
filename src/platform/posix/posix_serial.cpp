// Placeholder until this part is written.
#include "platform/posix/posix_platform.h"
namespace skarrow {
uint16_t PosixPlatform::Int14(uint8_t, uint8_t, uint16_t) { return 0; }
}  // namespace skarrow

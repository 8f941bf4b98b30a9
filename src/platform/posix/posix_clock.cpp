// Placeholder until this part is written.
#include "platform/posix/posix_platform.h"
#include <ctime>
#include <time.h>
namespace skarrow {
int32_t PosixPlatform::Now() { return static_cast<int32_t>(::time(nullptr)); }
void PosixPlatform::SleepMs(int ms) { timespec t{ms / 1000, (ms % 1000) * 1000000L}; ::nanosleep(&t, nullptr); }
void PosixPlatform::IdleWait() { SleepMs(50); }
}  // namespace skarrow

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/posix/posix_console.h"

namespace skarrow {

namespace {

// Milliseconds until the wall clock shows the next whole second, rounded up
// so that time() has moved on when the wait ends.
int MsToNextSecond() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int>((1'000'000'000L - now.tv_nsec + 999'999L) / 1'000'000L) + 1;
}

}  // namespace

int32_t PosixPlatform::Now() { return static_cast<int32_t>(::time(nullptr)); }

void PosixPlatform::SleepMs(int milliseconds) {
  // The sleep waits on the wake-up pipe alone, so a hang-up signal ends it
  // at once even when it arrives just before the wait begins.
  const int64_t due = MonotonicMs() + milliseconds;
  for (;;) {
    if (console_->Hangup()) return;
    const int64_t left = due - MonotonicMs();
    if (left <= 0) return;
    const timespec span{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1'000'000L};
    pollfd wake{console_->WakeFd(), POLLIN, 0};
    const int ready = ::ppoll(&wake, wake.fd >= 0 ? 1 : 0, &span, nullptr);
    if (ready > 0) return;
  }
}

void PosixPlatform::IdleWait() {
  Console& c = *console_;
  c.Pump();
  if (!c.keys.empty() || c.Hangup()) return;
  int timeout = MsToNextSecond();
  const int escape = c.EscapeDueInMs();
  if (escape >= 0) timeout = std::min(timeout, escape);
  pollfd fds[2];
  nfds_t count = 0;
  if (c.WakeFd() >= 0) fds[count++] = {c.WakeFd(), POLLIN, 0};
  if (c.KeyboardFd() >= 0) fds[count++] = {c.KeyboardFd(), POLLIN, 0};
  // An interrupted poll simply ends the wait; the callers look again.
  ::poll(fds, count, timeout);
  c.Pump();
}

}  // namespace skarrow

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include "platform/posix/line_transport.h"
#include "platform/posix/node_monitor.h"
#include "platform/posix/posix_console.h"

namespace skarrow {

namespace {

// The clock the time passing is measured on. CLOCK_BOOTTIME, as
// CLOCK_MONOTONIC, is not moved when the wall clock is set (NTP, the sysop,
// a virtual machine resumed and brought up to date), so a step neither throws
// a caller out as inactive nor holds the limits back; unlike CLOCK_MONOTONIC
// it goes on while the machine is suspended, which is time the caller's
// minutes pass by as well. (Its whole seconds, not time()'s: the waits for
// the next second end on this clock's seconds.)
int64_t PassingNs() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000L + now.tv_nsec;
}

constexpr int64_t kNsPerMs = 1'000'000L;
constexpr int64_t kNsPerSecond = 1'000'000'000L;

// Milliseconds until the clock shows the next whole second, rounded up so
// that the new second has begun when the wait ends.
int MsToNextSecond() {
  return static_cast<int>((kNsPerSecond - PassingNs() % kNsPerSecond + kNsPerMs - 1) / kNsPerMs);
}

// The longest an idle wait sleeps. poll()'s time-out does not run while the
// machine is suspended, though the clock of the time checks does: after a
// resume a time check is at most a minute late.
constexpr int kLongestIdleMs = 60'000;

// Milliseconds until the clock shows the second `until`, rounded up so that
// it has begun when the wait ends; one that has come is the next second.
int MsUntil(std::optional<int32_t> until) {
  if (!until) return kLongestIdleMs;
  const int64_t now = PassingNs();
  // Taken as a signed 32-bit difference, as the time checks take theirs.
  const int64_t seconds = static_cast<int32_t>(static_cast<uint32_t>(*until) -
                                               static_cast<uint32_t>(static_cast<int32_t>(now / kNsPerSecond)));
  if (seconds <= 0) return MsToNextSecond();
  const int64_t ms = (seconds * kNsPerSecond - now % kNsPerSecond + kNsPerMs - 1) / kNsPerMs;
  return static_cast<int>(std::min<int64_t>(ms, kLongestIdleMs));
}

timespec Span(int64_t milliseconds) {
  return {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
}

timespec SpanNs(int64_t nanoseconds) {
  return {static_cast<time_t>(nanoseconds / kNsPerSecond), static_cast<long>(nanoseconds % kNsPerSecond)};
}

// How often a pause looks at a modem line's carrier detect.
constexpr int64_t kCarrierLookNs = 250 * kNsPerMs;

}  // namespace

int64_t PosixPlatform::ClockMs() { return PassingNs() / kNsPerMs; }

int64_t PosixPlatform::WallSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

void PosixPlatform::FlushBeforeWait() {
  console_->WriteHeldText();
  if (line_) line_->Flush();
  if (monitor_) monitor_->Flush();
  DeliverMonitorEvents();
}

void PosixPlatform::SleepMs(int milliseconds) {
  SleepUntilNs(PassingNs() + static_cast<int64_t>(std::max(milliseconds, 0)) * kNsPerMs);
}

void PosixPlatform::SleepUntilMs(int64_t dueMs) { SleepUntilNs(dueMs * kNsPerMs); }

void PosixPlatform::SleepUntilNs(int64_t due) {
  FlushBeforeWait();
  // A pause ends at once when the caller hangs up, whatever the line, and is
  // not even begun once the caller has gone. The sleep waits on the wake-up
  // pipe, so a hang-up signal ends it even when it arrives just before the
  // wait begins, and on the caller's line for a hang-up (not for input: a key
  // does not cut a pause short). On a modem line it looks at carrier detect
  // every few hundred milliseconds as well. The sysop's monitors are served
  // meanwhile; their keys wait in the queue like the keyboard's. The time
  // left is taken to the nanosecond, so that a wait ends at its moment, not
  // up to a millisecond off it.
  bool watchLine = true;
  for (;;) {
    if (HangupPending()) return;
    if (line_ && line_->HungUp()) {
      line_->Status();  // latches the lost carrier for the watchdog
      return;
    }
    int64_t left = due - PassingNs();
    if (left <= 0) return;
    if (line_ && line_->WatchesCarrierDetect()) left = std::min(left, kCarrierLookNs);
    const timespec span = SpanNs(left);
    pollfd fds[2 + kMonitorPollSlots];
    nfds_t count = 0;
    const nfds_t wakeSlot = count;
    if (console_->WakeFd() >= 0) fds[count++] = {console_->WakeFd(), POLLIN, 0};
    const nfds_t lineSlot = count;
    if (watchLine && line_ && line_->PollFd() >= 0) fds[count++] = {line_->PollFd(), POLLRDHUP, 0};
    const nfds_t monitorSlot = count;
    count += MonitorPollFds(fds + count);
    const int ready = ::ppoll(fds, count, &span, nullptr);
    if (ready <= 0) continue;
    MonitorPolled(fds + monitorSlot, count - monitorSlot);
    if (lineSlot < monitorSlot && fds[lineSlot].revents != 0) {
      line_->Polled(fds[lineSlot].revents);
      // Still connected: the rest of the pause is not cut into, and the
      // descriptor, which would only report the same again, is not watched.
      if (line_->Connected()) watchLine = false;
      continue;
    }
    if (wakeSlot < lineSlot && fds[wakeSlot].revents != 0) return;
  }
}

void PosixPlatform::SleepThroughHangup(int milliseconds) {
  FlushBeforeWait();
  // A signal only interrupts the sleep, which then goes on to its end; a
  // second hang-up signal ends the program in its handler. The sysop's
  // monitors are served meanwhile.
  const int64_t due = MonotonicMs() + milliseconds;
  for (;;) {
    const int64_t left = due - MonotonicMs();
    if (left <= 0) return;
    const timespec span = Span(left);
    pollfd fds[kMonitorPollSlots];
    const std::size_t count = MonitorPollFds(fds);
    if (::ppoll(count > 0 ? fds : nullptr, count, &span, nullptr) > 0) MonitorPolled(fds, count);
  }
}

void PosixPlatform::WaitForCallerByte(int milliseconds) {
  FlushBeforeWait();
  const int64_t due = MonotonicMs() + milliseconds;
  for (;;) {
    if (!line_ || line_->InputReady() || console_->Hangup() || line_->PollFd() < 0) return;
    const int64_t left = due - MonotonicMs();
    if (left <= 0) return;
    pollfd fds[2];
    nfds_t count = 0;
    if (console_->WakeFd() >= 0) fds[count++] = {console_->WakeFd(), POLLIN, 0};
    const nfds_t lineSlot = count;
    fds[count++] = {line_->PollFd(), POLLIN | POLLRDHUP, 0};
    const int ready = ::poll(fds, count, static_cast<int>(left));
    // Telnet commands alone make no byte for the program: the wait goes on.
    if (ready > 0) line_->Polled(fds[lineSlot].revents);
  }
}

void PosixPlatform::IdleWait(std::optional<int32_t> until, bool callerInput) {
  Console& c = *console_;
  FlushBeforeWait();
  PumpKeys();
  if (!c.keys.empty() || c.Hangup()) return;
  if (callerInput && line_ && line_->InputReady()) return;
  int timeout = MsUntil(until);
  // A modem's carrier can drop without any descriptor saying so: while the
  // line watches carrier detect, the wait ends each second for a look.
  if (line_ && line_->WatchesCarrierDetect()) timeout = std::min(timeout, MsToNextSecond());
  for (const int due : {c.EscapeDueInMs(), monitor_ ? monitor_->DueInMs() : -1}) {
    if (due >= 0) timeout = std::min(timeout, due);
  }
  pollfd fds[3 + kMonitorPollSlots];
  nfds_t count = 0;
  if (c.WakeFd() >= 0) fds[count++] = {c.WakeFd(), POLLIN, 0};
  if (c.KeyboardFd() >= 0) fds[count++] = {c.KeyboardFd(), POLLIN, 0};
  // The caller's line wakes the wait with a hang-up, and with a byte when the
  // loop reads the line. Once it is gone it is no longer watched, so a loop
  // that goes on waiting does not spin.
  const nfds_t lineSlot = count;
  if (line_ && line_->PollFd() >= 0) {
    fds[count++] = {line_->PollFd(), static_cast<short>(callerInput ? POLLIN | POLLRDHUP : POLLRDHUP), 0};
  }
  // The sysop's monitors: a question, an attach, keys, or room for output.
  const nfds_t monitorSlot = count;
  count += MonitorPollFds(fds + count);
  // An interrupted poll simply ends the wait; the callers look again.
  const int ready = ::poll(fds, count, timeout);
  if (ready > 0) MonitorPolled(fds + monitorSlot, count - monitorSlot);
  PumpKeys();
  if (ready > 0 && lineSlot < monitorSlot) line_->Polled(fds[lineSlot].revents);
}

}  // namespace skarrow

/*
 * Serves reads from one folder and real clocks and sleeps, while the calls that would create,
 * replace or append a file fail with EACCES before touching the disk.
 */
#include "scores_platform.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/posix/posix_platform.h"

namespace skarrow {

// Steady time, so setting the system clock cannot stretch or shorten a wait; it is no calendar
// time.
int64_t ScoresPlatform::ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t ScoresPlatform::WallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void ScoresPlatform::SleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ScoresPlatform::SleepUntilMs(int64_t dueMs) {
  const int64_t now = ClockMs();
  // A due time already past returns at once; due 1500 at 1200 sleeps 300 ms.
  if (dueMs > now) SleepMs(static_cast<int>(dueMs - now));
}

OpenStatus ScoresPlatform::OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                                    int& error) {
  return OpenFileToRead(folder_ + "/" + name, share, file, error);
}

// Nothing of the folder is ever written.
OpenStatus ScoresPlatform::CreateIfMissing(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return OpenStatus::Failed;
}

bool ScoresPlatform::ReplaceFile(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return false;
}

OpenStatus ScoresPlatform::AppendFile(const std::string&, std::string_view, int& error) {
  error = EACCES;
  return OpenStatus::Failed;
}

// Flushes stdio and runs static destructors, but the callers' local objects are not destroyed.
void ScoresPlatform::Terminate(int code) { std::exit(code); }

}  // namespace skarrow

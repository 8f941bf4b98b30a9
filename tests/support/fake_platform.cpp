/*
 * Stands in for the real platform in tests by keeping the clock, keyboard, caller's line, files,
 * log and node numbers in memory. Time is the number nowMs: sleeps and waits push it forward
 * instead of blocking, and queued input carries the moment it falls due, so a long wait passes
 * instantly and repeatably. Flags and maps such as hangup, failWith and holdFor make calls fail on
 * demand, while many calls also record themselves for a test to check. Terminate throws, and
 * RunToExit turns that exception back into a value.
 */
#include "support/fake_platform.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/string_input.h"

namespace skarrow {

namespace {

// Keeps no lines of its own: they go into the platform, so sinks made for one platform share one
// log, and the platform must outlive them.
class FakeLog : public LogSink {
 public:
  explicit FakeLog(FakePlatform& fake) : fake_(fake) {}
  // The attempt is counted even when the log is broken. A line and its level are added together,
  // so the same index fits both lists.
  bool Write(LogLevel level, std::string_view line) override {
    ++fake_.logWrites;
    if (fake_.logBroken) return false;
    fake_.log.emplace_back(line);
    fake_.logLevels.push_back(level);
    return true;
  }
  std::string Name() const override { return "fake.log"; }
  std::string Problem() const override { return "No space left on device"; }

 private:
  FakePlatform& fake_;
};

}  // namespace

// The clock starts at a plausible wall-clock second, on a second boundary.
FakePlatform::FakePlatform() : nowMs(1'700'000'000LL * 1000) {}

void FakePlatform::FeedKeys(std::string_view codes) {
  for (char c : codes) keys.push_back({nowMs, static_cast<uint8_t>(c)});
}

// `atSecond` is an absolute second on the platform's clock, not a delay. It is widened before the
// multiplication because 1,700,000,000 * 1000 does not fit in 32 bits.
void FakePlatform::FeedKeysAt(int32_t atSecond, std::string_view codes) {
  for (char c : codes) keys.push_back({static_cast<int64_t>(atSecond) * 1000, static_cast<uint8_t>(c)});
}

// A function key arrives as two codes, a 0 and then its scan code: F1 gives 0, 59 and F10 gives 0,
// 68.
void FakePlatform::FeedFunctionKey(int n) {
  keys.push_back({nowMs, 0});
  keys.push_back({nowMs, static_cast<uint8_t>(58 + n)});
}

void FakePlatform::FeedRemote(std::string_view bytes) {
  for (char c : bytes) remoteInput.push_back({nowMs, static_cast<uint8_t>(c)});
}

void FakePlatform::FeedRemoteAfterMs(int afterMs, std::string_view bytes) {
  for (char c : bytes) remoteInput.push_back({nowMs + afterMs, static_cast<uint8_t>(c)});
}

void FakePlatform::WriteLocal(std::string_view bytes) {
  if (consolePresent) local.append(bytes);
}

// Looks at the front key alone, so a key queued behind a later one waits for it even when its own
// time has come.
bool FakePlatform::LocalKeyWaiting() { return consolePresent && !keys.empty() && keys.front().atMs <= nowMs; }

// A 0 means either no key or the first half of a function key; LocalKeyWaiting beforehand tells
// the two apart.
uint8_t FakePlatform::ReadLocalKey() {
  if (!LocalKeyWaiting()) return 0;
  uint8_t code = keys.front().code;
  keys.pop_front();
  // The scan code after a 0 is waiting at once, whatever time it was queued for.
  if (code == 0 && !keys.empty()) keys.front().atMs = std::min(keys.front().atMs, nowMs);
  return code;
}

// Rounds down for times before zero too, where plain division would round towards zero: -1 ms
// gives -1000 / 1000 = -1, not 0. wallStepMs shifts this clock without touching nowMs, so timed
// waits are unaffected.
int64_t FakePlatform::WallSeconds() {
  const int64_t wall = nowMs + wallStepMs;
  return wall >= 0 ? wall / 1000 : (wall - 999) / 1000;
}

void FakePlatform::SleepMs(int milliseconds) {
  sleeps.push_back(milliseconds);
  // A pause ends at once once the caller has hung up.
  if (milliseconds > 0 && !hangup) nowMs += milliseconds + oversleepMs;
}

// Waiting for a fixed moment keeps oversleep from adding up: with 5 ms of it, a wait until 1000
// wakes at 1005, and the next, until 2000, sleeps only 995. A moment already past is recorded in
// sleepsUntil but not in sleeps.
void FakePlatform::SleepUntilMs(int64_t dueMs) {
  sleepsUntil.push_back(dueMs);
  if (dueMs <= nowMs) return;
  sleeps.push_back(static_cast<int>(dueMs - nowMs));
  if (!hangup) nowMs = dueMs + oversleepMs;
}

// Unlike SleepMs, the clock moves even after a hangup, and no oversleep is added.
void FakePlatform::SleepThroughHangup(int milliseconds) {
  sleeps.push_back(milliseconds);
  sleepsThroughHangup.push_back(milliseconds);
  if (milliseconds > 0) nowMs += milliseconds;
}

bool FakePlatform::RemoteWaiting() const { return !remoteInput.empty() && remoteInput.front().atMs <= nowMs; }

void FakePlatform::IdleWait(std::optional<int32_t> until, bool callerInput) {
  ++idleWaits;
  idleUntil.push_back(until);
  idleForCaller.push_back(callerInput);
  // As the real wait: an `until` that has come is the next second; without
  // one the wait lasts, as the real one at most does, a minute.
  int64_t next = until && *until > Seconds() ? int64_t{*until} * 1000
                 : until                    ? (nowMs / 1000 + 1) * 1000
                                            : nowMs + 60'000;
  // Input queued for later cuts the wait short, so the clock stops at the moment it falls due
  // instead of jumping past it.
  if (!keys.empty() && keys.front().atMs > nowMs) next = std::min(next, keys.front().atMs);
  if (callerInput && !remoteInput.empty() && remoteInput.front().atMs > nowMs) {
    next = std::min(next, remoteInput.front().atMs);
  }
  // Without `callerInput`, bytes from the caller neither end the wait nor shorten it.
  if (LocalKeyWaiting() || (callerInput && RemoteWaiting()) || hangup) return;
  nowMs = next;
}

void FakePlatform::WaitForCallerByte(int milliseconds) {
  callerWaits.push_back(milliseconds);
  if (RemoteWaiting() || hangup) return;
  int64_t due = nowMs + milliseconds;
  // The front byte is still in the future here, since RemoteWaiting was false, so this cannot turn
  // the clock back.
  if (!remoteInput.empty()) due = std::min(due, remoteInput.front().atMs);
  nowMs = due;
}

bool FakePlatform::HangupPending() { return hangup; }

void FakePlatform::ChooseLine(const LineChoice& choice) { lineChoices.push_back(choice); }

DescriptorKind FakePlatform::DescribeDescriptor(int fd) {
  const auto found = descriptors.find(fd);
  return found == descriptors.end() ? DescriptorKind::NotOpen : found->second;
}

void FakePlatform::DropLine() { lineDropped = true; }

uint16_t FakePlatform::Int14(uint8_t function, uint8_t al, uint16_t port) {
  int14Calls.push_back({function, al, port});
  switch (function) {
    case kInt14Send:
      // A byte that does not reach the caller gets the same answer as one that does; the
      // difference shows only in `remote`.
      if (!SendReachesCaller()) return 0x6000;
      remote.push_back(static_cast<char>(al));
      return 0x6000;
    case kInt14Receive:
      if (RemoteWaiting()) {
        uint8_t b = remoteInput.front().byte;
        remoteInput.pop_front();
        return b;
      }
      return 0x8000;  // time-out
    case kInt14Status: {
      // Runs before the status is put together, so a carrier or input change made by the hook
      // shows in this very answer.
      if (onStatus) onStatus(*this);
      uint16_t status = 0x6000;
      if (RemoteWaiting()) status |= kStatusDataReady;
      if (carrier) status |= kStatusCarrier;
      if (clearToSend) status |= kStatusClearToSend;
      return status;
    }
    case kInt14Init:
      return initAnswer;
    default:
      return 0;
  }
}

RloginOpeningReader::State FakePlatform::LineOpening(RloginOpening& opening, std::string& problem) {
  if (!RloginLine()) return Platform::LineOpening(opening, problem);
  using State = RloginOpeningReader::State;
  // Bytes are fed singly and removed only once the reader takes them, so whatever follows the
  // opening stays queued for kInt14Receive. The answer goes out once, as Complete ends the loop.
  while (rloginReader.state() == State::Waiting && RemoteWaiting()) {
    const char byte = static_cast<char>(remoteInput.front().byte);
    if (rloginReader.Feed(std::string_view(&byte, 1)) == 0) break;
    remoteInput.pop_front();
    if (rloginReader.state() == State::Complete) remote.push_back(kRloginAnswer);
  }
  opening = rloginReader.opening();
  problem = rloginReader.problem();
  return rloginReader.state();
}

namespace {

// The salt is written into the result in plain digits, which lets SecretMatches compute the same
// hash again.
std::string FakeHash(uint64_t salt, std::string_view secret) {
  uint64_t h = 1469598103934665603ull ^ salt;
  for (char c : secret) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return "$fake$" + std::to_string(salt) + "$" + std::to_string(h);
}

}  // namespace

std::string FakePlatform::HashSecret(std::string_view secret) {
  ++hashes;
  if (hashesBroken) return std::string();
  // The running count makes the salt, so one secret hashed twice gives different texts (salts
  // 7919, then 15838), yet each run repeats them.
  return FakeHash(static_cast<uint64_t>(hashes) * 7919u, secret);
}

bool FakePlatform::SecretMatches(std::string_view hash, std::string_view secret) {
  constexpr std::string_view kPrefix = "$fake$";
  if (hash.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view rest = hash.substr(kPrefix.size());
  const std::size_t dollar = rest.find('$');
  if (dollar == std::string_view::npos) return false;
  const uint64_t salt = std::stoull(std::string(rest.substr(0, dollar)));
  return FakeHash(salt, secret) == hash;
}

std::string FakePlatform::Normalise(const std::string& name) {
  std::string n = name;
  // Must come before the "./" is stripped, so that ".\data\x" also becomes "data/x".
  std::replace(n.begin(), n.end(), '\\', '/');
  while (n.rfind("./", 0) == 0) n.erase(0, 2);
  return n;
}

void FakePlatform::AddFile(const std::string& name, std::string content) { files[Normalise(name)] = std::move(content); }

// An exact match wins; failing that, the first name in map order that differs only in case.
std::map<std::string, std::string>::iterator FakePlatform::Find(const std::string& name) {
  std::string n = Normalise(name);
  auto it = files.find(n);
  if (it != files.end()) return it;
  for (auto i = files.begin(); i != files.end(); ++i) {
    if (SameWordAnyCase(i->first, n)) return i;
  }
  return files.end();
}

std::optional<std::string> FakePlatform::File(const std::string& name) const {
  auto self = const_cast<FakePlatform*>(this);
  auto it = self->Find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

OpenStatus FakePlatform::OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                                  int& error) {
  ++opens;
  std::string n = Normalise(name);
  // failWith and holdFor are looked up by the normalised name with its case intact, unlike the
  // file itself. A set failure comes before a hold, and both before a missing file.
  auto fail = failWith.find(n);
  if (fail != failWith.end()) {
    error = fail->second;
    return OpenStatus::Failed;
  }
  auto held = holdFor.find(n);
  // Each refused open uses up one hold: a count of 2 gives Held twice, then the third try goes
  // through. DenyNone opens ignore holds and leave the count alone.
  if (share != Share::DenyNone && held != holdFor.end() && held->second > 0) {
    --held->second;
    error = 11;  // EAGAIN
    return OpenStatus::Held;
  }
  auto it = Find(name);
  if (it == files.end()) {
    error = 2;
    return OpenStatus::Missing;
  }
  file = std::make_unique<StringInput>(it->second);
  error = 0;
  return OpenStatus::Ok;
}

OpenStatus FakePlatform::CreateIfMissing(const std::string& name, std::string_view content, int& error) {
  std::string n = Normalise(name);
  auto held = holdFor.find(n);
  if (held != holdFor.end() && held->second > 0) {
    --held->second;
    error = 11;
    return OpenStatus::Held;
  }
  auto it = Find(name);
  // An empty file counts as missing and gets the content; one with content is left as it is.
  if (it != files.end() && !it->second.empty()) return OpenStatus::Ok;
  if (refuseCreate != 0) {
    error = refuseCreate;
    return OpenStatus::Failed;
  }
  // Reuses the stored spelling of the name, so a different case does not create a second entry.
  files[it != files.end() ? it->first : n] = std::string(content);
  error = 0;
  return OpenStatus::Ok;
}

bool FakePlatform::ReplaceFile(const std::string& name, std::string_view content, int& error) {
  if (refuseReplace != 0) {
    error = refuseReplace;
    return false;
  }
  auto it = Find(name);
  files[it != files.end() ? it->first : Normalise(name)] = std::string(content);
  error = 0;
  return true;
}

// The attempt is recorded before any refusal, and a missing file is reported, not created.
OpenStatus FakePlatform::AppendFile(const std::string& name, std::string_view content, int& error) {
  appends.push_back(Normalise(name) + ": " + std::string(content));
  if (refuseAppend != 0) {
    error = refuseAppend;
    return OpenStatus::Failed;
  }
  auto it = Find(name);
  if (it == files.end()) {
    error = 2;
    return OpenStatus::Missing;
  }
  it->second += content;
  error = 0;
  return OpenStatus::Ok;
}

std::unique_ptr<LogSink> FakePlatform::Log() { return std::make_unique<FakeLog>(*this); }

std::unique_ptr<LogSink> FakePlatform::OpenLog(const std::string& target) {
  logTargets.push_back(target);
  if (target == "none") return nullptr;
  return Log();
}

std::optional<int> FakePlatform::ScriptedRandom() {
  if (randomNumbers.empty()) return std::nullopt;
  const int value = randomNumbers.front();
  randomNumbers.pop_front();
  return value;
}

// Gives the lowest free number and marks it as used: with 1, 2 and 4 taken, the answer is 3.
// Failed attempts are counted too.
std::optional<int> FakePlatform::TakeNodeNumber(std::string& why) {
  ++nodeNumbersTaken;
  if (!nodeFolderProblem.empty()) {
    why = nodeFolderProblem;
    return std::nullopt;
  }
  int number = 1;
  while (nodeNumbersInUse.count(number) != 0) ++number;
  nodeNumbersInUse.insert(number);
  return number;
}

// Throwing keeps the test process alive and, like a real exit, never returns to the code that
// called it.
void FakePlatform::Terminate(int code) { throw ProgramExit{code}; }

// An empty result means `body` returned without calling Terminate; exceptions of other types pass
// through to the test.
std::optional<ProgramExit> RunToExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace skarrow

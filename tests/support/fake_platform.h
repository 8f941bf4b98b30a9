#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skarrow {

// What the fake's Terminate throws. Derives from nothing, so only a test that
// expects it catches it.
struct ProgramExit {
  int code = 0;
};

// A platform for tests: recorded output, scripted keys at given fake times, a
// manual clock that every wait advances at once, an in-memory serial peer that
// records every INT 14h call, and in-memory files with knobs for failures.
class FakePlatform : public Platform {
 public:
  FakePlatform();

  // ---- console ----
  std::string local;             // everything written to the local screen
  bool consolePresent = true;    // false: writes are discarded (caller on stdio)
  struct Key {
    int64_t atMs;
    uint8_t code;
  };
  std::deque<Key> keys;
  // Queues key codes that become available at the current fake time (or at
  // `atSecond`, an absolute clock reading in whole seconds).
  void FeedKeys(std::string_view codes);
  void FeedKeysAt(int32_t atSecond, std::string_view codes);
  // F1..F10 in the PC convention: 0 followed by scan code 58 + n.
  void FeedFunctionKey(int n);

  // ---- clock ----
  int64_t nowMs;                 // the fake clock in milliseconds (ClockMs)
  std::vector<int> sleeps;       // every pause asked for, in milliseconds; a SleepUntilMs as the
                                 // milliseconds it had to wait (none when its moment had come)
  std::vector<int64_t> sleepsUntil;  // the moment of every SleepUntilMs
  int oversleepMs = 0;           // every SleepMs and SleepUntilMs ends this much late, as a
                                 // real timer's slack and wake-up make it
  std::vector<int> sleepsThroughHangup;  // the pauses that a hang-up does not cut
  int idleWaits = 0;
  std::vector<std::optional<int32_t>> idleUntil;  // the `until` of every IdleWait
  std::vector<bool> idleForCaller;               // and whether the caller's bytes could end it
  std::vector<int> callerWaits;  // every WaitForCallerByte, in milliseconds
  bool hangup = false;
  std::string hangupSignal;      // the name HangupSignalName gives, "" for none
  int32_t Seconds() const { return static_cast<int32_t>(nowMs / 1000); }
  // The wall clock goes with the fake clock, apart from the steps a test
  // gives it (an NTP correction, a resumed virtual machine).
  int64_t wallStepMs = 0;
  void StepWallClock(int64_t seconds) { wallStepMs += seconds * 1000; }

  // ---- serial peer ----
  struct Int14Call {
    uint8_t function;
    uint8_t al;
    uint16_t port;
  };
  std::vector<Int14Call> int14Calls;
  std::string remote;            // bytes sent with function 01h
  struct RemoteByte {
    int64_t atMs;
    uint8_t byte;
  };
  std::deque<RemoteByte> remoteInput;
  void FeedRemote(std::string_view bytes);
  // Queues bytes that arrive `afterMs` milliseconds from now.
  void FeedRemoteAfterMs(int afterMs, std::string_view bytes);
  bool carrier = true;
  bool clearToSend = true;
  uint16_t initAnswer = kFossilSignature;
  std::vector<LineChoice> lineChoices;  // every ChooseLine
  bool lineDropped = false;             // DropLine was called
  std::map<int, DescriptorKind> descriptors;  // what each inherited descriptor is; others are not open
  bool socketOnStandardIo = false;            // what LineIsSocketOnStandardIo says
  // Called for every status query, may change the knobs (e.g. drop the carrier).
  std::function<void(FakePlatform&)> onStatus;
  std::string peerAddress;  // what LinePeerAddress says
  // An RLOGIN line (the last ChooseLine asked for one): LineOpening reads the
  // opening from the remote input that has arrived, and answers it into
  // `remote` once whole; until then nothing sent reaches `remote`.
  RloginOpeningReader rloginReader;
  // False while an RLOGIN line's opening is not answered: what is sent then
  // is dropped.
  bool SendReachesCaller() const {
    return lineChoices.empty() || !lineChoices.back().rlogin ||
           rloginReader.state() == RloginOpeningReader::State::Complete;
  }

  // ---- secrets ----
  // A fake hash: salted (every hash differs), never the secret in clear.
  int hashes = 0;               // every HashSecret
  bool hashesBroken = false;    // HashSecret makes none

  // ---- files ----
  std::map<std::string, std::string> files;  // normalised name -> content
  std::map<std::string, int> holdFor;        // next N opens find it held
  std::map<std::string, int> failWith;       // opens fail with this errno
  int refuseCreate = 0;                      // errno for CreateIfMissing, 0: allowed
  int refuseReplace = 0;                     // errno for ReplaceFile, 0: allowed
  int refuseAppend = 0;                      // errno for AppendFile, 0: allowed
  std::vector<std::string> appends;          // every AppendFile, as "<name>: <content>"
  int opens = 0;
  static std::string Normalise(const std::string& name);
  void AddFile(const std::string& name, std::string content);
  std::optional<std::string> File(const std::string& name) const;

  // ---- the log ----
  std::vector<std::string> logTargets;  // every OpenLog, with the target asked for
  std::vector<std::string> log;         // every line written to a log the fake opened
  std::vector<LogLevel> logLevels;      // the level of each line
  bool logBroken = false;               // the log cannot be written (Write fails)
  int logWrites = 0;                    // every Write, also the failed ones
  // Opens the fake's log for a door that did not go through start-up.
  std::unique_ptr<LogSink> Log();

  // ---- random numbers ----
  std::deque<int> randomNumbers;  // taken in turn instead of the game's own

  // ---- node numbers ----
  std::set<int> nodeNumbersInUse;     // by the door folder's other nodes; TakeNodeNumber adds its own
  std::string nodeFolderProblem;      // not empty: there is no node folder, and this is why
  std::vector<int> markedNodeNumbers;  // every MarkNodeNumber
  int nodeNumbersTaken = 0;           // every TakeNodeNumber

  // ---- Platform ----
  void WriteLocal(std::string_view bytes) override;
  bool LocalKeyWaiting() override;
  uint8_t ReadLocalKey() override;
  bool LocalScreenSeen() override { return consolePresent; }
  int64_t ClockMs() override { return nowMs; }
  int64_t WallSeconds() override;
  void SleepMs(int milliseconds) override;
  void SleepUntilMs(int64_t dueMs) override;
  void SleepThroughHangup(int milliseconds) override;
  void IdleWait(std::optional<int32_t> until, bool callerInput) override;
  void WaitForCallerByte(int milliseconds) override;
  bool HangupPending() override;
  std::string HangupSignalName() override { return hangupSignal; }
  void ChooseLine(const LineChoice& choice) override;
  uint16_t Int14(uint8_t function, uint8_t al, uint16_t port) override;
  void DropLine() override;
  DescriptorKind DescribeDescriptor(int fd) override;
  bool LineIsSocketOnStandardIo() override { return socketOnStandardIo; }
  std::string LinePeerAddress() override { return peerAddress; }
  RloginOpeningReader::State LineOpening(RloginOpening& opening, std::string& problem) override;
  std::string HashSecret(std::string_view secret) override;
  bool SecretMatches(std::string_view hash, std::string_view secret) override;
  OpenStatus OpenRead(const std::string& name, Share share, std::unique_ptr<InputFile>& file,
                      int& error) override;
  OpenStatus CreateIfMissing(const std::string& name, std::string_view content,
                             int& error) override;
  bool ReplaceFile(const std::string& name, std::string_view content, int& error) override;
  OpenStatus AppendFile(const std::string& name, std::string_view content, int& error) override;
  std::unique_ptr<LogSink> OpenLog(const std::string& target) override;
  std::optional<int> ScriptedRandom() override;
  std::optional<int> TakeNodeNumber(std::string& why) override;
  void MarkNodeNumber(int node) override { markedNodeNumbers.push_back(node); }
  [[noreturn]] void Terminate(int code) override;

 private:
  std::map<std::string, std::string>::iterator Find(const std::string& name);
  bool RemoteWaiting() const;
  bool RloginLine() const { return !lineChoices.empty() && lineChoices.back().rlogin; }
};

// Runs `body`, which is expected to end the program. Returns the exit it
// ended with, or nothing when it returned normally.
std::optional<ProgramExit> RunToExit(const std::function<void()>& body);

}  // namespace skarrow

/*
 * Builds, drives and judges one bounded run of the door on the fake platform. An input is split
 * into two streams, decoded, and queued as timed bytes on the fake keyboard and line; a FuzzRun
 * then executes a body and checks how it ended and what it logged. Files and input must be in
 * place before Run, because the body consumes them while fake time passes. The decoding helpers
 * check their own results on the way, and findings go to FuzzFailure, which does not return.
 * RunStartup joins these parts for the drop-file readers and checks both screens last.
 */
#include "harness/fuzz_door.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "control/startup.h"
#include "core/caller_info.h"
#include "harness/fuzz_target.h"
#include "harness/log_check.h"
#include "harness/pieces.h"
#include "harness/screen_check.h"
#include "scores/scores.h"
#include "support/door_setup.h"
#include "sysop/function_keys.h"
#include "terminal/sysop_bar.h"
#include "text/inert_text.h"
#include "text/key_decoder.h"
#include "text/telnet.h"
#include "visit/exit.h"
#include "visit/popup.h"

namespace skarrow::fuzz {

namespace {

// The caller's answers during start-up: N to the ANSI question, a name for
// GENERIC, both spaced like typing.
constexpr std::string_view kStartupAnswers = "NFuzz Caller\r";
// The 13 bytes of kStartupAnswers arrive from 150 to 1950 ms after they are queued.
constexpr int kTypingMs = 150;
constexpr const char* kParameters = "@DEFFLAG GATE\r\n";

std::vector<std::pair<std::string, std::string>> ReadCatacombs() {
  std::vector<std::pair<std::string, std::string>> files;
  const std::filesystem::path dir = std::filesystem::path(SKARROW_SOURCE_DIR) / "data";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // A file skipped here is also missing from CatacombBytes, so its bytes excuse nothing on a
    // screen.
    if (name == "SKARROW.DOC" || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  if (files.empty()) FuzzFailure("no catacombs in " + dir.string());
  // Directory order is unspecified; sorting gives the same sequence on every machine.
  std::sort(files.begin(), files.end());
  return files;
}

// A negotiation answer is IAC, WILL/WONT/DO/DONT and an option, nothing else.
void CheckReplies(std::string_view reply) {
  // Must come first: whole triples make reply[i + 1] below valid for every i.
  if (reply.size() % 3 != 0) FuzzFailure("a telnet answer that is not whole commands");
  for (std::size_t i = 0; i < reply.size(); i += 3) {
    const auto iac = static_cast<uint8_t>(reply[i]);
    const auto command = static_cast<uint8_t>(reply[i + 1]);
    // The range test works because WILL, WONT, DO and DONT are the consecutive codes 251 to 254.
    // So 255 253 1 passes, while 255 250 (a subnegotiation) fails.
    if (iac != kTelnetIac || command < kTelnetWill || command > kTelnetDont) {
      FuzzFailure("a telnet answer that is no negotiation");
    }
  }
}

}  // namespace

// `fake` is declared before `door`, so it exists when `door` is built from it and outlives it.
FuzzRun::FuzzRun(int budget) : fake(budget) {
  AttachSysopKeys(door);
  StartClock(door);
  // Parts of the program run without start-up log too (start-up opens the
  // log again, the same way).
  door.log.sink = fake.Log();
}

void FuzzRun::CallOnLine(std::string name, char mode) {
  door.caller.name = std::move(name);
  door.caller.doorMode = mode;
  door.caller.comPort = 1;
  door.caller.lineFeeds = true;
  fake.ChooseLine(door.link.line);
}

bool FuzzRun::Run(const std::function<void()>& body) {
  const int64_t startMs = fake.nowMs;
  const std::optional<ProgramExit> exit = RunToExit(body);
  // SKARROW_FUZZ_TRACE=1 tells how each run went, for tuning a target's budget;
  // =2 also writes what each screen received to fuzz-local.out and fuzz-remote.out.
  if (const char* trace = std::getenv("SKARROW_FUZZ_TRACE"); trace != nullptr && *trace != '0') {
    std::fprintf(stderr, "run: %s after %d steps, %lld ms of fake time%s; %zu bytes local, %zu remote\n",
                 exit ? "exit" : "return", fake.Steps(), static_cast<long long>(fake.nowMs - startMs),
                 fake.HungUp() ? ", hung up" : "", fake.local.size(), fake.remote.size());
    if (*trace == '2') {
      // Each run truncates both files, so they hold the screens of the latest run.
      std::ofstream("fuzz-local.out", std::ios::binary) << fake.local;
      std::ofstream("fuzz-remote.out", std::ios::binary) << fake.remote;
    }
  }
  // In the replay test a FuzzFailure inside `body` arrives here as a ProgramExit. It is passed on
  // before the other checks, or the same run would be reported again for its exit code.
  if (exit && exit->code == kAbandonedRun) throw *exit;
  CheckLog(fake.log);
  if (!exit) return false;
  if (exit->code != 0) FuzzFailure("the program ended with exit code " + std::to_string(exit->code));
  // Exactly kHangupEndMs still passes: after a hang-up at 10000 ms, an end at 13000 is fine and
  // one at 13001 fails. A body that returned has already left above and is not timed.
  if (fake.HungUp() && fake.nowMs - fake.HungUpAtMs() > kHangupEndMs) {
    FuzzFailure("the program took " + std::to_string(fake.nowMs - fake.HungUpAtMs()) +
                " ms to end after the caller hung up");
  }
  return true;
}

const std::vector<std::pair<std::string, std::string>>& Catacombs() {
  // The returned reference stays valid for the rest of the process. If ReadCatacombs throws, the
  // static stays uninitialised and the next call reads again.
  static const std::vector<std::pair<std::string, std::string>> files = ReadCatacombs();
  return files;
}

void AddCatacombs(FakePlatform& fake) {
  for (const auto& [name, content] : Catacombs()) fake.AddFile(name, content);
}

const std::string& CatacombBytes() {
  // ForeignControl looks up single bytes in this string, so the order of the files and the joins
  // between them do not matter.
  static const std::string bytes = [] {
    std::string all;
    for (const auto& file : Catacombs()) all += file.second;
    return all;
  }();
  return bytes;
}

Streams SplitStreams(const uint8_t* data, std::size_t size) {
  // Guards both data[0] and size - 1, which would wrap around for an empty input.
  if (size == 0) return {};
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t keyboard = std::min<std::size_t>(data[0], rest.size());
  return {rest.substr(0, keyboard), rest.substr(keyboard)};
}

std::string ThroughTelnet(std::string_view bytes) {
  std::string whole;
  std::string wholeReply;
  TelnetDecoder{}.Feed(bytes, whole, wholeReply);

  // The same bytes as a socket might hand them over: 1, 2, 3, 5, 8, 13 ...
  TelnetDecoder decoder;
  std::string data;
  std::string reply;
  // One decoder takes all the pieces, so it has to carry a command cut between two calls. Seven
  // bytes, for instance, arrive as 1, 2, 3 and 1.
  InPieces(bytes, 64, [&](std::string_view piece) {
    decoder.Feed(piece, data, reply);
    return true;
  });
  if (data != whole || reply != wholeReply) FuzzFailure("the telnet decoder reads pieces unlike the whole");
  CheckReplies(reply);

  // What the door sends decodes to what it meant (a CR takes the byte after
  // it as its own, so the check leaves CRs out).
  std::string plain = data;
  plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
  std::string back;
  std::string backReply;
  TelnetDecoder{}.Feed(TelnetEncode(plain), back, backReply);
  // A data byte of 255 must come back as data; if it were read as a command, the bytes would
  // differ or an answer would appear.
  if (back != plain || !backReply.empty()) FuzzFailure("the door's telnet encoding does not decode to its bytes");
  const std::string out = TelnetOpening() + TelnetEncode(plain);
  // The offsets tried are 0, 1, 2, 3, 4, 6, 8, 11, 14 and so on: dense over the opening commands,
  // then sparser, so a long output needs few calls. An end equal to `written` is allowed.
  for (std::size_t written = 0; written <= out.size(); written += 1 + written / 4) {
    const std::size_t end = TelnetSequenceEnd(out, written);
    if (end < written || end > out.size()) FuzzFailure("TelnetSequenceEnd outside the bytes");
  }
  return data;
}

std::string ThroughKeyDecoder(std::string_view bytes) {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  // Input may stop in the middle of a key sequence; Expire has to settle the bytes still held.
  if (decoder.Pending()) decoder.Expire(keys);
  if (decoder.Pending()) FuzzFailure("the key decoder holds bytes after it expired");
  // Every 0 is followed by its scan code.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The increment steps over the scan code as it tests for it, so a scan code of 0 is not taken
    // for another prefix. A lone 0 at the end fails.
    if (keys[i] == 0 && ++i >= keys.size()) FuzzFailure("an extended key without its scan code");
  }
  return std::string(keys.begin(), keys.end());
}

Typed TypedStreams(const uint8_t* data, std::size_t size) {
  const Streams streams = SplitStreams(data, size);
  return {ThroughKeyDecoder(streams.keyboard), ThroughTelnet(streams.line)};
}

std::string TypedKeys(std::string_view codes) {
  std::string typed;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The code after a 0 is dropped with it: 'a', 0, 72, 27, 'b' gives "ab". A final 0 only moves
    // the index past the end.
    if (codes[i] == 0) {
      ++i;
    } else if (codes[i] != 27) {
      typed.push_back(codes[i]);
    }
  }
  return typed;
}

void QueueCaller(FakePlatform& fake, std::string_view bytes, int spacingMs) {
  int64_t at = fake.nowMs;
  // Int14 looks at the front entry alone, so times should rise along the queue. Bytes from a
  // second call made at the same `nowMs` wait behind the later times already queued.
  for (char c : bytes) fake.remoteInput.push_back({at += spacingMs, static_cast<uint8_t>(c)});
}

void QueueKeys(FakePlatform& fake, std::string_view codes, int spacingMs) {
  int64_t at = fake.nowMs;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto code = static_cast<uint8_t>(codes[i]);
    fake.keys.push_back({at += spacingMs, code});
    // The scan code shares its prefix's time, so the pair becomes due together.
    if (code == 0 && i + 1 < codes.size()) fake.keys.push_back({at, static_cast<uint8_t>(codes[++i])});
  }
}

void CheckCaller(const Door& door) {
  const CallerInfo& c = door.caller;
  if (c.name.size() > kNameLimit) FuzzFailure("a name of " + std::to_string(c.name.size()) + " characters");
  if (InertText(c.name) != c.name) FuzzFailure("a name with controls in it");
  // The empty test must precede back(), which is undefined on an empty string.
  if (c.dropPath.empty() || c.dropPath.back() != '\\') FuzzFailure("a drop path without its backslash");
}

void ShowCallerEverywhere(Door& door) {
  for (uint8_t page = 0; page < 3; ++page) {
    door.sysopBarPage = page;
    DrawSysopBar(door);
  }
  PopupBox(door, 10, 5, 1, "@N wins");
  door.game.score = 100;
  door.game.room = 3;
  ShowHighScores(door, UpdateScores(door));
  ExitDoor(door);
}

void RunStartup(FuzzRun& run, const std::vector<std::string>& args) {
  // A short score list: the update still writes all 99 entries, but reading a
  // fresh list of 100 would cost most of the run.
  if (!run.fake.File(kScoreFile)) run.fake.AddFile(kScoreFile, "0\r\nno one whatsoever\r\n");
  QueueCaller(run.fake, kStartupAnswers, kTypingMs);
  // Due at 5000 ms, well after the caller's last answer at 1950 ms.
  QueueKeys(run.fake, " ", 5000);
  run.Run([&] {
    Startup(run.door, args);
    CheckCaller(run.door);
    ShowCallerEverywhere(run.door);
  });
  // No sysop bytes are passed, so any foreign control on either screen counts here.
  CheckScreens(run.fake.local, run.fake.remote);
}

void AddDropFile(FakePlatform& fake, const uint8_t* data, std::size_t size, const std::string& name) {
  fake.AddFile("PEDEPARM.TXT", kParameters);
  fake.AddFile(name, std::string(reinterpret_cast<const char*>(data), size));
}

void RunDropFile(const uint8_t* data, std::size_t size, const std::string& name,
                 const std::vector<std::string>& args) {
  // After 400 steps the caller hangs up, and the program then has the grace steps to leave.
  FuzzRun run(400);
  AddDropFile(run.fake, data, size, name);
  RunStartup(run, args);
}

void AddDropFiles(FakePlatform& fake) {
  fake.AddFile("PEDEPARM.TXT", kParameters);
  auto dos = [](std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
  };
  fake.AddFile("DORINFO1.DEF", dos({"THE PIT BBS", "SYSOP", "NAME", "COM1", "2400", "0", "ANN", "LEE", "SPRINGFIELD",
                                    "1", "50", "30"}));
  fake.AddFile("DOOR.SYS", dos({"COM1:", "2400", "8", "1", "19200", "Y", "Y", "Y", "Y", "Ann Lee", "SPRINGFIELD",
                                "555-1234", "555-1234", "SECRET", "30", "12", "01/01/94", "2700", "30", "GR"}));
  fake.AddFile("CHAIN.TXT", dos({"1", "ANN", "ANN LEE", "", "21", "M", "0", "01/01/94", "80", "25", "255", "0", "0",
                                 "0", "1", "1800", "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "940101.LOG",
                                 "2400", "1", "THE PIT", "SYSOP"}));
  fake.AddFile("GENDOR1.TXT", dos({"ANN", "LEE", "COM1", "30"}));
  std::string lastus(1083, '\0');
  // This and the replacements below put in as many bytes as they take out; otherwise the fixed
  // offsets after them would shift.
  lastus.replace(0, 7, "Ann Lee");
  // Low byte first: 0x60 + 0x09 * 256 = 96 + 2304 = 2400.
  lastus[1024] = '\x60';  // 2400 baud
  lastus[1025] = '\x09';
  lastus[1030] = 30;
  fake.AddFile("LASTUS01.DAT", lastus);
  std::string pcboard(128, ' ');
  pcboard[11] = 'Y';
  pcboard.replace(18, 5, "2400 ");
  pcboard.replace(84, 7, "ANN LEE");
  pcboard[109] = 30;
  // Overwrites the blank filler: with a 32 left here, the pair read low byte first would be 8222,
  // not 30.
  pcboard[110] = 0;
  pcboard[125] = '1';
  fake.AddFile("PCBOARD.SYS", pcboard);
}

}  // namespace skarrow::fuzz

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/door.h"
#include "harness/fuzz_platform.h"

namespace skarrow::fuzz {

// How long the program may take, in fake time, from the caller's hang-up to
// its end: the exit routine's own pauses (the watchdog message's two seconds
// on a screen someone watches) and no more.
inline constexpr int64_t kHangupEndMs = 3000;

// One run of the program over the fuzz platform: a fresh door with the
// sysop's keys attached as the program attaches them, its clock set as
// start-up sets it.
struct FuzzRun {
  explicit FuzzRun(int budget);
  FuzzPlatform fake;
  Door door{fake};

  // Runs `body` to its end. The program's exit is a normal end of a run; it
  // must come with exit code 0 and, after a hang-up, within kHangupEndMs.
  // Every line the run logged is checked (CheckLog).
  // True when the program ended, false when `body` returned.
  bool Run(const std::function<void()>& body);

  // A caller `name` on the fake's line at COM1, in door mode `mode`, with
  // line feeds: as start-up leaves a remote visit.
  void CallOnLine(std::string name, char mode);
};

// The bundled catacombs (data/: maps, text screens, parameters file), read
// once per process.
const std::vector<std::pair<std::string, std::string>>& Catacombs();
void AddCatacombs(FakePlatform& fake);
// The bytes of every file in the catacombs, for CheckScreens.
const std::string& CatacombBytes();

// Two streams in one input: the first byte is the length of the sysop's
// keyboard stream that follows; the rest is the caller's line.
struct Streams {
  std::string_view keyboard;
  std::string_view line;
};
Streams SplitStreams(const uint8_t* data, std::size_t size);

// The caller's bytes as a telnet socket delivers them, through the door's
// telnet decoder in pieces of varying size. Checks that the pieces decode as
// the whole does, that every answer is a well-formed negotiation, and that
// the door's own encoding of the data decodes back to it. The data bytes.
std::string ThroughTelnet(std::string_view bytes);
// The bytes a Linux terminal sends as keys, through the key decoder: the
// key codes in the PC convention (0 and a scan code for extended keys).
std::string ThroughKeyDecoder(std::string_view bytes);

// Both streams of an input as the program gets them: the sysop's through
// the key decoder, the caller's through the telnet decoder.
struct Typed {
  std::string keys;
  std::string caller;
};
Typed TypedStreams(const uint8_t* data, std::size_t size);

// The sysop's key codes that reach a screen as typed (in the chat): without
// the ESC that ends the chat and without the extended keys.
std::string TypedKeys(std::string_view codes);

// Queues the caller's bytes on the line, one every `spacingMs` from now on.
void QueueCaller(FakePlatform& fake, std::string_view bytes, int spacingMs);
// Queues key codes on the local keyboard, one every `spacingMs` from now on
// (a scan code comes with its 0).
void QueueKeys(FakePlatform& fake, std::string_view codes, int spacingMs);

// The caller record as every reader must leave it: a name of at most
// kNameLimit characters with nothing in it that acts on a terminal, a drop
// path that ends in a backslash.
void CheckCaller(const Door& door);
// Shows the caller's name everywhere it goes: the three pages of the sysop's
// bar, a box with "@N", a game's entry in the score file and the table.
void ShowCallerEverywhere(Door& door);
// Start-up with `args` (the files in place), a caller who answers the ANSI
// question with N and types a name when asked, a sysop who presses a key for
// the OPUS diagnostics; then CheckCaller, ShowCallerEverywhere, and every
// screen checked.
void RunStartup(FuzzRun& run, const std::vector<std::string>& args);
// `data` as the drop file `name` beside a clean parameters file.
void AddDropFile(FakePlatform& fake, const uint8_t* data, std::size_t size, const std::string& name);
// A drop-file reader's run: AddDropFile, then RunStartup.
void RunDropFile(const uint8_t* data, std::size_t size, const std::string& name,
                 const std::vector<std::string>& args);
// A sound drop file for every door mode (node 1 where the name has a node)
// and a clean parameters file.
void AddDropFiles(FakePlatform& fake);

}  // namespace skarrow::fuzz

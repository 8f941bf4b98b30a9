#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sysop's league tool: the pieces its commands share. Unlike the door,
// the tool talks to the operating system directly.
namespace skarrow::league {

// ---- files ----
// The whole file, at most `limit` bytes (nothing when it is missing, larger,
// or not a regular file); `error` gets errno.
std::optional<std::string> ReadFile(const std::string& path, std::size_t limit, int& error);
// Writes `content` to a dot-named work file beside `path`, flushes it and
// renames it over `path`, then flushes the folder: the name always shows a
// whole file, the old one or the new one.
bool WriteWhole(const std::string& path, std::string_view content, mode_t mode, std::string& why);
// Creates a file that must not exist yet, with `mode`, whole.
bool CreateNew(const std::string& path, std::string_view content, mode_t mode, std::string& why);
bool MakeFolder(const std::string& path, mode_t mode, std::string& why);
void SyncFolder(const std::string& path);
// The names in a folder (no "." or ".."), sorted; regular files only.
std::vector<std::string> RegularFiles(const std::string& folder);
bool Exists(const std::string& path);
std::string Absolute(const std::string& path);

// An exclusive lock on `path` (created when missing) for as long as the
// object lives; Held() is false when another process has it.
class FolderLock {
 public:
  explicit FolderLock(const std::string& path);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

int64_t NowSeconds();
// The time now as it may stand in a file name: "2027-01-03T19-53-10Z".
std::string FileStamp();
// A name binkd delivers a file of the kind `suffix` ends (".lpk", ".tbl")
// under: ending in `suffix`, or in `suffix` and ".<n>", the name binkd gives
// a second file of one name. Never a dot name (a work file).
bool IsDeliveredName(const std::string& name, std::string_view suffix);

// One line to the league's log file (with the time in front) and, for
// `loud`, to standard error as well.
void LogLine(const std::string& logFile, const std::string& line, bool loud);

// ---- "key value" settings files ----
struct Settings {
  std::vector<std::pair<std::string, std::string>> values;
  std::string Get(const std::string& key) const;
};
bool ParseSettings(std::string_view text, Settings& settings, std::string& why);

// ---- keys and signatures (OpenSSL's libcrypto) ----
// `bytes` random bytes as lower-case hex.
bool RandomHex(std::size_t bytes, std::string& hex);
std::string Sha256Hex(std::string_view data);
// HMAC-SHA256 of `data` with the key given as hex, as lower-case hex.
std::string HmacHex(const std::string& keyHex, std::string_view data);
bool SameHex(const std::string& a, const std::string& b);
// A league key read from its file: 64 hex digits. A key file that others
// than its owner may read or write is refused, as ssh refuses such a key.
bool ReadKeyFile(const std::string& path, std::string& keyHex, std::string& why, std::size_t digits = 64);

// ---- FTN addresses ----
// "zone:net/node" or "zone:net/node.point", the zone 1-32767.
bool ValidAddress(const std::string& address, int& zone);
// "host:port".
bool ValidHostPort(const std::string& text);

// ---- the commands ----
// The FTN domain of the league's binkd sessions: the hub's configuration
// and every member's name the same one.
inline constexpr const char* kDomain = "skarrow";
// "skarrow-league: <why>" on standard error; the command's exit status, 1.
int Fail(const std::string& why);

struct Args {
  std::vector<std::string> words;  // what is not an option
  std::vector<std::pair<std::string, std::string>> options;
  std::string Option(const std::string& name, const std::string& fallback = std::string()) const;
  bool Has(const std::string& name) const;
};

int InitHub(const Args& args);
int AddMember(const Args& args);
int Merge(const Args& args);
int HubStatus(const Args& args);
int NewSeason(const Args& args);
int Join(const Args& args);
int Event(const Args& args);
int MemberStatus(const Args& args);

}  // namespace skarrow::league

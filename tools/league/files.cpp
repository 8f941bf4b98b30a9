/*
 * Wraps POSIX files, OpenSSL digests and text checks into small helpers that report failure
 * through a bool, an empty value or a message in `why`. File writes go through WriteAll and fsync,
 * and SyncFolder then makes the new name last; WriteWhole replaces a file by rename, while
 * CreateNew refuses one that exists. Secrets travel as lowercase hex: RandomHex makes them,
 * ReadKeyFile checks them, HmacHex signs with them and SameHex compares the results. Log lines and
 * file stamps take their time from NowSeconds. Errno has to be called before another system call
 * can change errno.
 */
#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "league/league_format.h"
#include "league_tool.h"

namespace skarrow::league {

namespace {

bool WriteAll(int fd, std::string_view content) {
  // write() may take just a part of the content, so what it took is cut off the front until
  // nothing is left. Empty content succeeds at once.
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      // A signal came before anything was written: the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Folder(const std::string& path) {
  // "a/b" gives "a", "b" gives "." and "/b" gives "/", where substr(0, 0) would give an empty
  // name.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string ToHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0xa7 becomes "a7".
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
  // The reverse of ToHex, for lowercase digits alone: an uppercase one is refused. Empty text
  // succeeds with no bytes, so callers check the length themselves. After a bad digit `bytes`
  // holds the part decoded so far.
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

}  // namespace

// Reads a whole regular file of at most `limit` bytes. O_NONBLOCK keeps the open of a FIFO from
// waiting for a writer, so the type check below is reached. `error` gets an errno value, 0 on
// success, which tells an empty file from a failure.
std::optional<std::string> ReadFile(const std::string& path, std::size_t limit, int& error) {
  // A link planted in a folder that peers write to is not followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    return std::nullopt;
  }
  // Checked on the open descriptor, not the path, so it is the very file that is read. A folder or
  // device gives EINVAL, a file over the limit EFBIG.
  if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit) {
    error = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after fstat, so the limit is held against what was really read too.
    if (content.size() > limit) {
      error = EFBIG;
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  error = 0;
  return content;
}

// Readers of `path` see the old content or the new, never a half-written file: the bytes go to a
// work file in the same folder, as rename cannot cross file systems, and reach the disk before the
// rename.
bool WriteWhole(const std::string& path, std::string_view content, mode_t mode, std::string& why) {
  const std::string folder = Folder(path);
  // Without a slash npos + 1 wraps to 0, and the whole path is the name.
  const std::string base = path.substr(path.find_last_of('/') + 1);
  // The leading dot makes IsDeliveredName refuse the work file, and the process id keeps two
  // processes from sharing one.
  const std::string work = folder + "/." + base + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    why = Errno("cannot create " + work);
    return false;
  }
  (void)::fchmod(fd, mode);
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) why = Errno("cannot write " + work);
  // close may report a late write error; it counts only if no earlier one has set `why`.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = Errno("cannot write " + work);
  }
  if (ok && ::rename(work.c_str(), path.c_str()) != 0) {
    ok = false;
    why = Errno("cannot rename " + work + " to " + path);
  }
  if (!ok) {
    ::unlink(work.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

// Unlike WriteWhole this never replaces: O_EXCL makes the open fail if the name exists, even as a
// link. The fchmod then sets the exact mode, which the umask may have narrowed.
bool CreateNew(const std::string& path, std::string_view content, mode_t mode, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    why = Errno("cannot create " + path);
    return false;
  }
  (void)::fchmod(fd, mode);
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  if (!ok) why = Errno("cannot write " + path);
  ::close(fd);
  // The file was made by this call, so removing the half-written one takes nothing of anyone
  // else's.
  if (!ok) {
    ::unlink(path.c_str());
    return false;
  }
  SyncFolder(Folder(path));
  return true;
}

bool MakeFolder(const std::string& path, mode_t mode, std::string& why) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  struct stat st;
  // A folder that is there already counts as success, with its mode left as it is. lstat does not
  // follow links, so a link to a folder is refused.
  if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  why = Errno("cannot make the folder " + path);
  return false;
}

// A new or renamed entry outlasts a power cut only once its folder is synced. Failure is ignored:
// the file's own content is synced before.
void SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// A folder that cannot be opened gives the same empty list as an empty one. Links and subfolders
// are left out, and sorting makes the order independent of the file system.
std::vector<std::string> RegularFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Absolute(const std::string& path) {
  // realpath needs an existing path; for one not there yet the path comes back as given, perhaps
  // relative.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string result = real;
    std::free(real);
    return result;
  }
  return path;
}

// The lock belongs to the open descriptor, so it ends when that closes, even if the process dies;
// the file itself stays. LOCK_NB makes a second holder fail at once instead of waiting, with fd_
// at -1.
FolderLock::FolderLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t NowSeconds() {
  // SKARROW_LEAGUE_NOW (seconds since 1970) stands in for the clock, so a
  // test can play out days and seasons.
  if (const char* now = std::getenv("SKARROW_LEAGUE_NOW"); now != nullptr && *now != '\0') {
    // Text that is not a number gives 0, the start of 1970; an unset or empty variable falls
    // through to the clock.
    return std::strtoll(now, nullptr, 10);
  }
  return static_cast<int64_t>(::time(nullptr));
}

std::string FileStamp() {
  std::string stamp = FormatUtc(NowSeconds());
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  return stamp;
}

// Accepts the suffix at the end or followed by a dot and digits, as a receiver adds when the name
// is taken: "a.lpk" and "a.lpk.1" pass, "a.lpk." and "a.lpk.1x" do not.
bool IsDeliveredName(const std::string& name, std::string_view suffix) {
  if (name.empty() || name[0] == '.') return false;
  const std::size_t at = name.rfind(suffix);
  if (at == std::string::npos) return false;
  const std::string rest = name.substr(at + suffix.size());
  return rest.empty() || (rest.size() > 1 && rest[0] == '.' && rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

void LogLine(const std::string& logFile, const std::string& line, bool loud) {
  const std::string text = FormatUtc(NowSeconds()) + " [" + std::to_string(::getpid()) + "] " + line + "\n";
  // O_APPEND puts each write at the end, so processes sharing the log do not overwrite each other.
  // A log that cannot be opened does not stop the caller.
  const int fd = ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    (void)WriteAll(fd, text);
    ::close(fd);
  }
  if (loud) std::fprintf(stderr, "skarrow-league: %s\n", line.c_str());
}

std::string Settings::Get(const std::string& key) const {
  for (const auto& [k, v] : values) {
    // The first of duplicate keys wins. A missing key looks the same as an empty value.
    if (k == key) return v;
  }
  return std::string();
}

bool ParseSettings(std::string_view text, Settings& settings, std::string& why) {
  settings.values.clear();
  int number = 0;
  std::size_t pos = 0;
  // Blank and '#' lines are skipped but counted, so the number in `why` matches an editor's. The
  // key ends at the first space and the rest is unescaped as one value. On failure the settings
  // read before the bad line remain.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    std::string value;
    if (space == std::string_view::npos || !UnescapeLeagueWord(line.substr(space + 1), value)) {
      why = "line " + std::to_string(number) + " is not \"<key> <value>\"";
      return false;
    }
    settings.values.emplace_back(std::string(line.substr(0, space)), value);
  }
  return true;
}

// The text is twice as long as `bytes`: 32 bytes make 64 digits. On failure `hex` is left alone.
bool RandomHex(std::size_t bytes, std::string& hex) {
  std::string buffer(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<int>(bytes)) != 1) return false;
  hex = ToHex(reinterpret_cast<const unsigned char*>(buffer.data()), bytes);
  return true;
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) return std::string();
  return ToHex(digest, size);
}

std::string HmacHex(const std::string& keyHex, std::string_view data) {
  std::string key;
  // A key that is not hex gives an empty result, which SameHex refuses to match.
  if (!FromHex(keyHex, key)) return std::string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), digest, &size) == nullptr) {
    return std::string();
  }
  OPENSSL_cleanse(key.data(), key.size());
  return ToHex(digest, size);
}

bool SameHex(const std::string& a, const std::string& b) {
  // CRYPTO_memcmp takes the same time wherever the texts differ, so timing does not tell how much
  // of a guess was right. Two empty texts do not match, since empty means that a digest failed.
  return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool ReadKeyFile(const std::string& path, std::string& keyHex, std::string& why, std::size_t digits) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = Errno("cannot read the league key " + path);
    return false;
  }
  // Any right for group or others is refused: 0640 & 077 is 040, while 0600 gives 0.
  if ((st.st_mode & 077) != 0) {
    why = "the league key " + path + " may be read or written by others than its owner: chmod 600 it";
    return false;
  }
  int error = 0;
  const std::optional<std::string> text = ReadFile(path, 4096, error);
  if (!text) {
    why = "cannot read the league key " + path + ": " + std::strerror(error);
    return false;
  }
  std::string key = *text;
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  std::string bytes;
  // The length is checked apart from the digits, as FromHex takes any even number of them.
  // `keyHex` is set only once both hold.
  if (key.size() != digits || !FromHex(key, bytes)) {
    why = "the secret " + path + " is not " + std::to_string(digits) + " hex digits";
    return false;
  }
  keyHex = key;
  return true;
}

bool ValidAddress(const std::string& address, int& zone) {
  int z = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  char end = 0;
  int used = 0;
  // %n stores how far the scan came and is not counted in the result. "2:5020/1042.7" gives 2,
  // 5020 and 1042 with `used` at 11 of 13, so ".7" is left for the point.
  if (std::sscanf(address.c_str(), "%d:%d/%d%n", &z, &net, &node, &used) != 3) return false;
  if (static_cast<std::size_t>(used) != address.size()) {
    // The %c catches anything behind the point: "1:2/3.4x" converts two items and is refused.
    if (std::sscanf(address.c_str() + used, ".%d%c", &point, &end) != 1) return false;
  }
  // %d also takes blanks and signs, which this turns away.
  if (address.find_first_not_of("0123456789:/.") != std::string::npos) return false;
  if (z < 1 || z > 32767 || net < 0 || net > 32767 || node < 0 || node > 32767 || point < 0 || point > 32767) {
    return false;
  }
  zone = z;
  return true;
}

bool ValidHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  // Splits at the last colon, and neither side may be empty. An IPv6 address fails below, as its
  // host part still holds colons.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  const std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  // The order matters: stoi throws on text without digits or on a number too large, and by then at
  // most five digits are left.
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 || std::stoi(port) < 1 ||
      std::stoi(port) > 65535) {
    return false;
  }
  // A name or an address: what binkd's config takes as one word.
  return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
         std::string::npos;
}

std::string Args::Option(const std::string& name, const std::string& fallback) const {
  // The first of repeated options wins.
  for (const auto& [k, v] : options) {
    if (k == name) return v;
  }
  return fallback;
}

bool Args::Has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

int Fail(const std::string& why) {
  // Returns the exit status, so a command can end with `return Fail(why)`.
  std::fprintf(stderr, "skarrow-league: %s\n", why.c_str());
  return 1;
}

}  // namespace skarrow::league

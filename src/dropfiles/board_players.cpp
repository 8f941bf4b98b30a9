#include "dropfiles/board_players.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/door.h"
#include "core/rules.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/text_reader.h"

namespace skarrow {

namespace {

// Far more than a line holds (a tag, a hash of about a hundred characters
// and an alias); a longer one is nobody's and is kept as it is.
constexpr std::size_t kPlayerLineLimit = 1024;

struct PlayerLine {
  std::string text;  // the line as read, without its line end
  std::string tag;
  std::string hash;
  std::string alias;
  bool valid = false;
};

PlayerLine SplitLine(const std::string& text) {
  PlayerLine line;
  line.text = text;
  const std::size_t first = text.find('\t');
  const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
  if (second == std::string::npos) return line;
  line.tag = text.substr(0, first);
  line.hash = text.substr(first + 1, second - first - 1);
  line.alias = text.substr(second + 1);
  line.valid = !line.tag.empty() && !line.hash.empty() && !line.alias.empty();
  return line;
}

std::vector<PlayerLine> ReadPlayers(InputFile& file) {
  TextReader reader(file);
  std::vector<PlayerLine> lines;
  std::string text;
  while (ReadLine(reader, text, kPlayerLineLimit, LongLine::CutAndSkip)) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(SplitLine(text));
  }
  return lines;
}

// The hash kept for the player, if any.
std::optional<std::string> KeptHash(const std::vector<PlayerLine>& lines, std::string_view tag,
                                    std::string_view alias) {
  for (const PlayerLine& line : lines) {
    if (line.valid && SameWordAnyCase(line.tag, tag) && SameWordAnyCase(line.alias, alias)) {
      return line.hash;
    }
  }
  return std::nullopt;
}

// Opens the file with `share`, trying again while another node holds it.
// A missing file is Missing at once.
OpenStatus OpenPlayers(Door& door, Share share, std::unique_ptr<InputFile>& file, int& error) {
  for (int attempt = 1;; ++attempt) {
    const OpenStatus status = door.platform.OpenRead(kPlayersFile, share, file, error);
    if (status != OpenStatus::Held || attempt >= kLockTries || door.platform.HangupPending()) return status;
    door.platform.SleepMs(kLockRetryMs);
  }
}

std::string OpenProblem(OpenStatus status, int error) {
  if (status == OpenStatus::Held) return Format("%s has been locked by another node for too long", kPlayersFile);
  return Format("%s cannot be opened (error %d)", kPlayersFile, error);
}

PasswordCheck Compare(Door& door, const std::string& hash, std::string_view password) {
  return door.platform.SecretMatches(hash, password) ? PasswordCheck::Matched : PasswordCheck::Wrong;
}

}  // namespace

PasswordCheck CheckPlayerPassword(Door& door, std::string_view tag, std::string_view alias,
                                  std::string_view password, std::string& problem) {
  // The fields of a line: a tag, an alias or a password with a control
  // byte (a tab, a line end) would break the file's lines.
  for (std::string_view field : {tag, alias, password}) {
    for (char c : field) {
      if (static_cast<uint8_t>(c) < ' ') {
        problem = "a control byte in the tag, the alias or the password";
        return PasswordCheck::Failed;
      }
    }
  }
  int error = 0;
  std::unique_ptr<InputFile> file;
  OpenStatus status = OpenPlayers(door, Share::DenyWrite, file, error);
  const bool missing = status == OpenStatus::Missing;
  if (status == OpenStatus::Ok) {
    const std::optional<std::string> kept = KeptHash(ReadPlayers(*file), tag, alias);
    file.reset();
    if (kept) return Compare(door, *kept, password);
  } else if (status != OpenStatus::Missing) {
    problem = OpenProblem(status, error);
    return PasswordCheck::Failed;
  }

  // A first visit. The hash is made before the file is locked: it takes a
  // moment that other nodes need not wait for.
  const std::string hash = door.platform.HashSecret(password);
  if (hash.empty()) {
    problem = "no password hash can be made";
    return PasswordCheck::Failed;
  }
  if (missing) {
    status = door.platform.CreateIfMissing(kPlayersFile, "", error);
    // Held: another node has just made it and holds it; the open waits for it.
    if (status == OpenStatus::Failed) {
      problem = Format("%s cannot be created (error %d)", kPlayersFile, error);
      return PasswordCheck::Failed;
    }
  }
  status = OpenPlayers(door, Share::Exclusive, file, error);
  if (status != OpenStatus::Ok) {
    problem = OpenProblem(status, error);
    return PasswordCheck::Failed;
  }
  const std::vector<PlayerLine> lines = ReadPlayers(*file);
  // Another node kept this player meanwhile: its password stands.
  if (const std::optional<std::string> kept = KeptHash(lines, tag, alias)) {
    file.reset();
    return Compare(door, *kept, password);
  }
  std::string content;
  for (const PlayerLine& line : lines) content += line.text + "\r\n";
  content += std::string(tag) + "\t" + hash + "\t" + std::string(alias) + "\r\n";
  const bool replaced = door.platform.ReplaceFile(kPlayersFile, content, error);
  file.reset();
  if (!replaced) {
    problem = Format("%s cannot be rewritten (error %d)", kPlayersFile, error);
    return PasswordCheck::Failed;
  }
  return PasswordCheck::Registered;
}

}  // namespace skarrow

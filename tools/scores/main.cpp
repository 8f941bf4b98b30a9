#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bulletin.h"
#include "league/league_member.h"
#include "scores/scores.h"
#include "scores_platform.h"
#include "text/text_reader.h"

namespace {

constexpr const char* kUsage =
    "Usage: skarrow-scores [--top N] [--no-league] [--ansi FILE] [--ascii FILE] [--html FILE] [DIR]\n"
    "Reads the high scores (pedescor.dat) of the door folder DIR (default: the current\n"
    "folder) as the door does, under its locks, and never changes the file. Writes the\n"
    "table as a BBS bulletin in CP437 with ANSI colours (--ansi), in plain ASCII\n"
    "(--ascii) and as a self-contained web page (--html); FILE - is standard output.\n"
    "Without any of them the ASCII bulletin goes to standard output. When the folder\n"
    "belongs to an InterBBS league (league/member.conf), the league table follows the\n"
    "high scores in each of them; --no-league leaves it out. --top N shows the N best\n"
    "entries of each table (1-100, default 10).\n";

constexpr int kMostShown = 100;  // a list holds 100 entries right after a game takes place 99

struct Output {
  std::string path;
  std::string (*make)(const skarrow::Bulletin&);
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "skarrow-scores: %s\n", message.c_str());
  return 1;
}

// The file appears whole or not at all: a web server or a BBS reading it at
// the moment cron rewrites it gets the old table or the new one.
bool WriteWhole(const std::string& path, const std::string& content, std::string& error) {
  if (path == "-") {
    if (std::fwrite(content.data(), 1, content.size(), stdout) == content.size() && std::fflush(stdout) == 0) {
      return true;
    }
    error = "standard output: " + std::string(std::strerror(errno));
    return false;
  }
  std::string work = path + ".XXXXXX";
  const int fd = ::mkstemp(work.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(work.c_str(), path.c_str()) == 0) return true;
  error = path + ": " + std::strerror(ok ? errno : saved);
  ::unlink(work.c_str());
  return false;
}

}  // namespace

// skarrow-scores: the door folder's high scores as bulletins and a web page,
// for a cron line. Exit status 0 when every file was written, 1 otherwise.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string folder = ".";
  bool folderGiven = false;
  int top = 10;
  bool withLeague = true;
  std::vector<Output> outputs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool takesValue = a == "--top" || a == "--ansi" || a == "--ascii" || a == "--html";
    if (takesValue && i + 1 >= args.size()) {
      std::fputs(kUsage, stderr);
      return 1;
    }
    if (a == "--top") {
      const std::string& value = args[++i];
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > kMostShown) {
        std::fputs(kUsage, stderr);
        return 1;
      }
      top = static_cast<int>(n);
    } else if (a == "--no-league") {
      withLeague = false;
    } else if (a == "--ansi") {
      outputs.push_back(Output{args[++i], skarrow::AnsiBulletin});
    } else if (a == "--ascii") {
      outputs.push_back(Output{args[++i], skarrow::AsciiBulletin});
    } else if (a == "--html") {
      outputs.push_back(Output{args[++i], skarrow::HtmlPage});
    } else if (a == "--" && i + 1 < args.size() && !folderGiven) {
      folder = args[++i];
      folderGiven = true;
    } else if (a.empty() || a[0] == '-' || folderGiven) {
      std::fputs(kUsage, stderr);
      return 1;
    } else {
      folder = a;
      folderGiven = true;
    }
  }
  if (outputs.empty()) outputs.push_back(Output{"-", skarrow::AsciiBulletin});

  skarrow::ScoresPlatform platform(folder);
  const std::string list = folder + "/" + skarrow::kScoreFile;
  std::unique_ptr<skarrow::InputFile> file;
  int error = 0;
  // A folder without a list yet (no game has ended there) is told at once,
  // not after the six tries that a held list gets.
  if (platform.OpenRead(skarrow::kScoreFile, skarrow::Share::DenyNone, file, error) == skarrow::OpenStatus::Missing) {
    return Fail(list + ": there is no score file yet (the door makes it when the first game ends)");
  }
  file.reset();
  const skarrow::OpenStatus status = skarrow::OpenScoresToShow(platform, file, error);
  if (status == skarrow::OpenStatus::Held) {
    return Fail(list + ": held by a game that updates it, through six tries over ten seconds");
  }
  if (status != skarrow::OpenStatus::Ok) return Fail(list + ": " + std::strerror(error));

  skarrow::Bulletin bulletin;
  bulletin.scores.title = "Skarrowpit High Scores";
  {
    skarrow::TextReader reader(*file);
    skarrow::ScoreEntry entry;
    for (int position = 1; position <= top && skarrow::ReadScoreEntry(reader, entry); ++position) {
      bulletin.scores.rows.push_back(skarrow::BulletinRow{position, entry.score, entry.text});
    }
  }
  file.reset();  // the lock goes before anything is written

  // The league table as the door's L shows it, read by the door's reader;
  // a folder of no league has no league file, and nothing more is read.
  if (withLeague) {
    skarrow::LeagueTable league;
    std::string why;
    const skarrow::LeagueStatus read = skarrow::ReadLeagueTable(platform, static_cast<std::size_t>(top), league, why);
    // A table that cannot be read leaves every file as the last good run
    // wrote it: a bulletin without the league would look like a board that
    // has left it.
    if (read == skarrow::LeagueStatus::Failed) {
      return Fail(folder + ": " + why + " (--no-league writes the high scores alone)");
    }
    if (read == skarrow::LeagueStatus::Ok) bulletin.league = std::move(league);
  }

  int result = 0;
  for (const Output& output : outputs) {
    std::string why;
    if (!WriteWhole(output.path, output.make(bulletin), why)) result = Fail(why);
  }
  return result;
}

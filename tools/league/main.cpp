// skarrow-league: the sysop's tool for an InterBBS league of Skarrowpit
// doors, carried by binkd between a hub and its member boards.
#include <cstdio>
#include <cstring>
#include <string>

#include "league_tool.h"

namespace {

constexpr const char* kUsage =
    "usage: skarrow-league COMMAND [OPTIONS]\n"
    "\n"
    "The hub (run in the hub's folder or with --dir DIR):\n"
    "  init-hub --league NAME --address Z:N/F [--listen HOST:PORT] [--dir DIR]\n"
    "  add-member --board NAME --address Z:N/F [--kit FILE] [--hub-host HOST:PORT]\n"
    "  merge                 merge the members' packets, publish the table\n"
    "  status                each member's last packet, what waits, the quarantine\n"
    "  new-season            close the season and begin the next\n"
    "\n"
    "A member board (run in the door folder or with --door DIR):\n"
    "  join --kit FILE [--door DIR] [--binkd PATH] [--listen HOST:PORT]\n"
    "  event [--no-poll]     the daily event: table in, packet out, poll the hub\n"
    "  status                the board's table, games waiting, the last poll\n"
    "\n"
    "See skarrow-league(1) and SKARROW.DOC, section 13.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace skarrow::league;
  // Asked-for help goes to standard output with status 0; a bare call is an error, so the same
  // text goes to standard error with status 1.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  Args args;
  const std::string command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--", 0) != 0) {
      args.words.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    // For "--dir=/x" the equals sign is at 5, so the name is the 3 characters from 2, "dir", and
    // the value is "/x".
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (equals != std::string::npos) {
      args.options.emplace_back(name, word.substr(equals + 1));
    } else if (name == "no-poll") {
      // This option takes no value; without its own case it would swallow the next argument.
      args.options.emplace_back(name, "");
    } else if (i + 1 < argc) {
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // "--".
      args.options.emplace_back(name, argv[++i]);
    } else {
      std::fprintf(stderr, "skarrow-league: --%s needs a value\n", name.c_str());
      return 1;
    }
  }
  // Commands take options only, so a stray word stops the run before any command has changed
  // something.
  if (!args.words.empty()) {
    std::fprintf(stderr, "skarrow-league: what is \"%s\"?\n%s", args.words[0].c_str(), kUsage);
    return 1;
  }
  // status serves both roles: a hub's folder has hub.conf, a door folder league/.
  if (command == "init-hub") return InitHub(args);
  if (command == "add-member") return AddMember(args);
  if (command == "merge") return Merge(args);
  if (command == "new-season") return NewSeason(args);
  if (command == "join") return Join(args);
  if (command == "event") return Event(args);
  if (command == "status") {
    // --dir decides for the hub even when --door is given too. With neither, a hub.conf in the
    // current folder decides, so status can be run without options in either kind of folder.
    const bool hub = args.Has("dir") || (!args.Has("door") && Exists("hub.conf"));
    return hub ? HubStatus(args) : MemberStatus(args);
  }
  std::fprintf(stderr, "skarrow-league: no command \"%s\"\n%s", command.c_str(), kUsage);
  return 1;
}

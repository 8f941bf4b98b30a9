/*
 * Command line tool that lists the running nodes of a folder or attaches to one of them. The
 * arguments settle a folder, a request and perhaps a target; without a target the nodes are
 * listed, otherwise the target is resolved to one entry, connected to and asked. The node's
 * answer, not the request, decides whether the watch gets the keyboard. Exit status 2 marks a
 * wrong command line and 1 a failure reported while carrying it out.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "node_folder.h"
#include "node_list.h"
#include "node_watch.h"
#include "platform/posix/node_monitor.h"
#include "platform/posix/posix_console.h"

namespace {

using skarrow::MonitorRequest;

// In milliseconds: the wait given to Ask for the node's answer.
constexpr int kAnswerWaitMs = 5000;

void Usage(FILE* to) {
  std::fprintf(to,
               "Usage: skarrow-monitor [--dir FOLDER]            list the running nodes\n"
               "       skarrow-monitor [--dir FOLDER] N          watch node N (a node number or a pid)\n"
               "                                                 with the sysop's keyboard\n"
               "       skarrow-monitor [--dir FOLDER] --view N   watch node N without the keyboard\n"
               "       skarrow-monitor [--dir FOLDER] --take N   take node N's keyboard from another\n"
               "                                                 monitor\n"
               "Ctrl-] detaches. The node folder is the one %s names, or .nodes in the\n"
               "current folder (the door's working folder).\n",
               skarrow::kNodeFolderVariable);
}

// Returns the exit status 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "skarrow-monitor: %s\n", message.c_str());
  return 1;
}

// The whole text must be a decimal number: "12x" stops strtol at the x and is refused. errno is
// cleared first because strtol sets it on overflow but never resets it. On false, value may still
// have been changed.
bool Number(const char* text, long& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return *end == '\0' && errno == 0;
}

int List(skarrow::NodeFolder& folder) {
  const std::vector<skarrow::NodeEntry> nodes = folder.AskAll();
  if (nodes.empty()) {
    std::printf("No node is running in %s.\n", folder.Path().c_str());
  } else {
    std::fputs(skarrow::FormatNodeList(nodes, skarrow::LocaleIsUtf8()).c_str(), stdout);
  }
  return 0;
}

// Node number first, then pid: the entry to watch, or an explanation.
bool FindNode(skarrow::NodeFolder& folder, long wanted, skarrow::NodeEntry& found, std::string& why) {
  const std::vector<skarrow::NodeEntry> nodes = folder.AskAll();
  std::vector<skarrow::NodeEntry> byNumber;
  for (const skarrow::NodeEntry& n : nodes) {
    // A node that did not answer is not matched by number; the pid search below can still find it
    // and tell its problem.
    if (n.answered && n.Node() == wanted) byNumber.push_back(n);
  }
  // A number match wins over a pid match: if one node is number 12 and another has pid 12, asking
  // for 12 gives the first.
  if (byNumber.size() == 1) {
    found = byNumber.front();
    return true;
  }
  // Duplicates are refused instead of picking one, and the message lists the pids that tell them
  // apart.
  if (byNumber.size() > 1) {
    why = "several nodes are node " + std::to_string(wanted) + " (pids";
    for (const skarrow::NodeEntry& n : byNumber) why.append(" ").append(std::to_string(n.pid));
    why.append("): name one by its pid");
    return false;
  }
  for (const skarrow::NodeEntry& n : nodes) {
    if (n.pid != wanted) continue;
    if (!n.answered) {
      why = "the node with pid " + std::to_string(wanted) + ": " + n.problem;
      return false;
    }
    found = n;
    return true;
  }
  why = "no node " + std::to_string(wanted) + " (neither a node number nor a pid) is running in " + folder.Path() +
        "; skarrow-monitor without arguments lists them";
  return false;
}

int Watch(skarrow::NodeFolder& folder, long wanted, MonitorRequest request) {
  skarrow::NodeEntry entry;
  std::string why;
  if (!FindNode(folder, wanted, entry, why)) return Fail(why);
  const std::string name = "node " + std::to_string(entry.Node()) + " (pid " + std::to_string(entry.pid) + ")";
  const int fd = folder.Connect(entry.socketName, why);
  if (fd < 0) return Fail(name + ": " + why);
  skarrow::NodeAnswer answer;
  std::string rest;
  if (!skarrow::Ask(fd, request, answer, rest, why, kAnswerWaitMs)) {
    ::close(fd);
    return Fail(name + ": " + why);
  }
  // On this path fd stays open and goes to WatchNode with whatever Ask left in rest; the other
  // paths after connecting close it here. Only KEYS turns the keyboard on.
  if (answer.answer == "KEYS" || answer.answer == "VIEW") {
    return skarrow::WatchNode(fd, std::move(rest), name, answer.answer == "KEYS");
  }
  ::close(fd);
  return Fail(skarrow::WatchRefusal(name, answer, skarrow::LocaleIsUtf8()));
}

}  // namespace

int main(int argc, char** argv) {
  const char* named = std::getenv(skarrow::kNodeFolderVariable);
  // An empty variable counts as unset. A --dir option read later replaces this value.
  std::string dir = named != nullptr && *named != '\0' ? named : skarrow::kDefaultNodeFolder;
  MonitorRequest request = MonitorRequest::Attach;
  const char* target = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("skarrow-monitor (Skarrowpit) 1.1, monitor protocol %d\n", skarrow::kMonitorProtocolVersion);
      return 0;
    }
    // A --dir that is the last argument has no value and falls through to the error branch.
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg.rfind("--dir=", 0) == 0) {
      dir = arg.substr(6);
    } else if (arg == "--view") {
      request = MonitorRequest::View;
    } else if (arg == "--take") {
      // --view and --take write the same variable, so the last one given counts.
      request = MonitorRequest::Take;
    } else if (target == nullptr && !arg.empty() && arg[0] != '-') {
      // Only one target is taken, and a word starting with '-' never becomes one, so "-5" is
      // rejected as an option.
      target = argv[i];
    } else {
      std::fprintf(stderr, "skarrow-monitor: %s: not an option of this program\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  skarrow::NodeFolder folder(dir);
  if (!folder.Open()) return Fail(folder.Problem());
  if (target == nullptr) {
    // Attach is also the starting value, so any other request here means an option was given that
    // makes no sense for a list.
    if (request != MonitorRequest::Attach) {
      std::fprintf(stderr, "skarrow-monitor: --view and --take need a node\n");
      Usage(stderr);
      return 2;
    }
    return List(folder);
  }
  long wanted = 0;
  if (!Number(target, wanted)) {
    std::fprintf(stderr, "skarrow-monitor: %s: a node is named by its number or its pid\n", target);
    return 2;
  }
  return Watch(folder, wanted, request);
}

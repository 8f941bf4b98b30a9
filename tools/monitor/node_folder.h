#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "text/monitor_protocol.h"

namespace skarrow {

// One node's socket in the node folder and what asking it gave.
struct NodeEntry {
  pid_t pid = 0;
  std::string socketName;
  bool answered = false;  // `status` holds the node's STATUS answer
  NodeAnswer status;
  std::string problem;    // why there is no answer
  int Node() const;
};

// The node folder as skarrow-monitor sees it: the sockets of the running
// nodes, one "<pid>.sock" each.
//
// The monitor talks only to nodes of its own user or of root, and when it
// runs as root to those of the folder's owner too (the BBS user's): before
// it sends a node anything or shows anything of it, the socket file must
// belong to one of them and so must the process that listens there
// (SO_PEERCRED). A node that does not is skipped with the reason, and a
// name that is not a socket is left as it is.
class NodeFolder {
 public:
  explicit NodeFolder(std::string path);
  ~NodeFolder();
  NodeFolder(const NodeFolder&) = delete;
  NodeFolder& operator=(const NodeFolder&) = delete;

  // Opens the folder. False with Problem() when it can't be read; the text
  // explains to the sysop what that means.
  bool Open();
  const std::string& Problem() const { return problem_; }
  const std::string& Path() const { return path_; }

  // Asks every node for its status, in the order of node number and pid.
  // Sockets of nodes that ended without removing them (nobody answers) are
  // removed on the way; StaleRemoved() counts them.
  std::vector<NodeEntry> AskAll();
  int StaleRemoved() const { return staleRemoved_; }

  // Connects to a node's socket once the socket file and the listening
  // process have been found to be of a user this monitor talks to: the
  // descriptor, or -1 with `why` set (errno ECONNREFUSED when nobody
  // listens there).
  int Connect(const std::string& socketName, std::string& why);

 private:
  // A user whose nodes this monitor talks to.
  bool Trusted(uid_t uid) const;
  // Those users in words: "you or root", "root", "root or bbs".
  std::string TrustedWords() const;

  std::string path_;
  int fd_ = -1;
  uid_t owner_ = 0;  // the folder's
  std::string problem_;
  int staleRemoved_ = 0;
};

// Sends `request` and reads the node's answer line within `timeoutMs`.
// Bytes that came behind the line stay in `rest`. False, with `why`, when
// no answer came.
bool Ask(int fd, MonitorRequest request, NodeAnswer& answer, std::string& rest, std::string& why, int timeoutMs);

}  // namespace skarrow

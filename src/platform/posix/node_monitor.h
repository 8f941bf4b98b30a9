#pragma once

#include <poll.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/key_decoder.h"
#include "text/monitor_protocol.h"
#include "text/screen_model.h"

namespace skarrow {

// The folder the nodes' sockets are in when nothing else names one: in the
// door's working folder, which every node of a BBS shares.
inline constexpr char kDefaultNodeFolder[] = ".nodes";
// The environment variable that names another node folder (for the door and
// for skarrow-monitor alike).
inline constexpr char kNodeFolderVariable[] = "SKARROW_NODE_DIR";

// The socket file of the node with process id `pid`.
std::string NodeSocketName(pid_t pid);
// A path to `name` in the folder that fits a Unix socket's address: the
// folder's own name when it is short enough, otherwise the path through the
// folder's open descriptor `folderFd` (/proc/self/fd/N/name). Empty when
// neither fits.
std::string SocketAddressPath(const std::string& folder, int folderFd, const std::string& name);

// The node's side of the sysop's monitor (skarrow-monitor; the conversation
// is in text/monitor_protocol.h). The node listens on a Unix socket in
// the node folder. Every byte for the local screen goes into a model of that
// screen, so a monitor attaching at any moment is shown the screen as it
// stands, and then to every attached monitor. A monitor that holds the
// keyboard types on the local keyboard: its bytes go through a key decoder
// of its own into the local keyboard's queue.
//
// Only the node's own user and root may connect: the peer's credentials are
// checked on every connection, besides the folder's mode (0700 when the node
// makes it) and the socket's (0600). Nothing here ever waits: sockets are
// non-blocking, each monitor has a bounded backlog, and one that falls behind
// is given the whole screen afresh once it takes bytes again, or let go when
// it takes nothing for a minute.
class NodeMonitor {
 public:
  // Connections at once, monitors and questions alike; more are refused.
  static constexpr std::size_t kConnectionLimit = 8;
  static constexpr std::size_t kPollSlots = kConnectionLimit + 1;

  // `status` gives the fields of the node's report when a monitor asks.
  explicit NodeMonitor(std::function<std::vector<MonitorField>()> status);
  ~NodeMonitor();
  NodeMonitor(const NodeMonitor&) = delete;
  NodeMonitor& operator=(const NodeMonitor&) = delete;

  // Makes the node folder (mode 0700) when it is missing and listens on the
  // node's socket in it. False when that can't be done; Problem() says why
  // ("<folder>: <why>"). A folder that is there must be a folder (not a
  // link to one) of the node's own user that neither its group nor others
  // may write in. Under the socket's name only a socket that nobody answers
  // on (a killed node's) is replaced; a file, a link or a live listener of
  // another process there is left as it is and named in the problem.
  bool Listen(const std::string& folder);
  const std::string& Problem() const { return problem_; }
  bool Listening() const { return listenFd_ >= 0; }

  // Bytes for the local screen, as the program writes them (CP437, "\n").
  void Mirror(std::string_view bytes);
  // Sends what waits for the monitors and lets go of the ones that are done
  // or stuck. Never waits.
  void Flush();
  // A monitor is attached (holding the keyboard or watching).
  bool Watched() const;
  // The process id of the monitor that holds the keyboard, or 0.
  pid_t KeyboardHolder() const;

  // For the program's waits: the descriptors to poll (at most kPollSlots)
  // and what the poll found. `keysFull`: the keyboard queue takes no more
  // for now, so the keyboard's monitor is not read. Keys go to `keys`.
  std::size_t PollFds(pollfd* fds, bool keysFull) const;
  void Polled(const pollfd* fds, std::size_t count, std::deque<uint8_t>& keys);
  // The milliseconds until a wait must end for the monitors' sake (-1: no
  // such moment): a lone ESC from the keyboard's monitor is the ESC key once
  // 50 ms have passed without more, a request or a last word is waited for
  // only so long, a monitor that takes nothing is let go after a minute.
  int DueInMs() const;
  // Lets the keyboard monitor's held ESC go when its 50 ms are over.
  void ExpireEscape(std::deque<uint8_t>& keys);

  // What monitors did since the last call (at most kEventLimit of them),
  // for the node's log.
  std::vector<MonitorEvent> TakeEvents();
  static constexpr std::size_t kEventLimit = 64;

  // Tells every monitor `lastWord`, closes everything and removes the socket.
  // The node's number goes free with it.
  void Close(std::string_view lastWord);

  // The numbers of the nodes that use the folder, kept in its file
  // "numbers" (mode 0600, never written): a node holds a lock on the byte at
  // its number's offset for as long as it runs. The locks belong to the open
  // file (OFD locks), so the system lets them go when the program ends,
  // however it ends, a SIGKILL included.
  // TakeNumber: the lowest number from 1 up that no node holds, held with a
  // write lock from now on; taking a lock is one step of the system's, so
  // two nodes that start at once never get the same number. Empty, with
  // `why`, when the node does not listen in the folder (Listen failed or was
  // not called) or the file can't be used. A second call gives the same one.
  std::optional<int> TakeNumber(std::string& why);
  // MarkNumber: a number the node was given (the BBS's), held with a read
  // lock, which any number of nodes may hold at once, so that TakeNumber
  // passes it by. Nothing is marked for a number outside 1..kNumberLimit, one
  // that another node has taken, or when the file can't be used.
  void MarkNumber(int number);
  static constexpr int kNumberLimit = 32767;  // a node is a 16-bit number

 private:
  struct Connection;

  // Removes the socket of a node of the same pid that was killed, so that
  // the name can be bound: "" when it was one, else why the name stays.
  std::string TakeOverStale(const sockaddr_un& address);
  void Accept();
  void Refuse(int fd, const std::string& why);
  void ReadFrom(Connection& c, std::deque<uint8_t>& keys, bool hungUp);
  void TakeKeys(Connection& c, std::string_view bytes, std::deque<uint8_t>& keys);
  void Answer(Connection& c, std::string_view line);
  void StartWatching(Connection& c, bool keyboard);
  void Send(Connection& c);
  void DropSent(Connection& c);
  void CutBacklog(Connection& c);
  void Drop(Connection& c);
  void Note(MonitorAction action, const Connection& c, pid_t from = 0);
  Connection* Holder() const;
  // Opens the folder's "numbers" file once; false, with `why`, when it can't be.
  bool OpenNumbers(std::string& why);

  std::function<std::vector<MonitorField>()> status_;
  ScreenModel model_;
  std::string problem_;
  int folderFd_ = -1;
  int listenFd_ = -1;
  std::string socketName_;
  std::string socketPath_;  // the folder's name and the socket's (an address may need the short way)
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<MonitorEvent> events_;
  int numbersFd_ = -1;
  int number_ = 0;  // the number held, 0 for none
};

}  // namespace skarrow

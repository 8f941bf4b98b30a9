// What the sysop's monitors send to a node: the request line, then keys. A
// node's monitor side (the real one, on its Unix socket in a folder of this
// process's own) serves two monitors in turn: the first input byte is the
// length of the first one's bytes, the rest are the second one's, which
// connects once the first has sent everything (and is still connected). The
// bytes go in pieces of 1, 2, 3, 5, 8 ... with the node's waits between them.
// Each monitor gets the answer its request calls for (the second is told the
// keyboard is held, or takes it over); the keys of the one that holds the
// keyboard reach the key queue exactly as its own key decoder reads them, up
// to a Ctrl-], and no others do; the queue stays near its limit; what follows
// an answer is whole frames, the last word last.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"
#include "harness/pieces.h"
#include "platform/posix/node_monitor.h"
#include "platform/posix/posix_console.h"
#include "text/key_decoder.h"
#include "text/monitor_protocol.h"

namespace skarrow::fuzz {
namespace {

// The key queue may pass its limit by what one read's last bytes make: a
// CSI sequence given up is all its bytes at once.
constexpr std::size_t kQueueSlack = 32;
const std::vector<MonitorField> kStatus = {
    {"node", "3"}, {"mode", "DOORSYS"}, {"caller", "Ann \x1b]0;\x07\\x41 \x9b\xc2\x9b\tLee="}, {"doing", "title"}};

// A folder of this process's own for the node's socket, gone at the end.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/skarrow-fuzz-XXXXXX";
    if (::mkdtemp(name) == nullptr) FuzzFailure("no folder for the node's socket");
    path_ = name;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Nodes() const { return path_ + "/.nodes"; }

 private:
  std::string path_;
};

struct Monitor {
  explicit Monitor(std::string_view sent) : bytes(sent) {}
  std::string_view bytes;
  int fd = -1;
  std::string inbox;
  bool closed = false;

  void Connect(const std::string& address) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (fd < 0 || address.size() >= sizeof a.sun_path) FuzzFailure("no socket for a monitor");
    address.copy(a.sun_path, address.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) FuzzFailure("the node takes no monitor");
  }
  void Read() {
    char buffer[65536];
    for (ssize_t n; fd >= 0 && !closed && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
      if (n < 0) return;
      inbox.append(buffer, static_cast<std::size_t>(n));
    }
    closed = true;
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

class Node {
 public:
  explicit Node(const std::string& folder) : monitor_([] { return kStatus; }) {
    if (!monitor_.Listen(folder)) FuzzFailure("the node does not listen: " + monitor_.Problem());
    address_ = folder + "/" + NodeSocketName(::getpid());
    monitor_.Mirror("\x1b[2J\x1b[1;1HSkarrowpit v1.1\n\x1b[1;33m\xdb\xb1 Score: 0\x1b[0m");
  }
  ~Node() { monitor_.Close("The node has ended."); }

  const std::string& Address() const { return address_; }
  NodeMonitor& monitor() { return monitor_; }
  std::string TakenKeys() const { return taken_ + std::string(keys_.begin(), keys_.end()); }

  // The node's waits, until nothing more happens.
  void Serve(std::vector<Monitor*> monitors) {
    for (int round = 0; round < 10000; ++round) {
      pollfd fds[NodeMonitor::kPollSlots];
      const std::size_t count = monitor_.PollFds(fds, keys_.size() >= kKeyQueueLimit);
      const int ready = ::poll(fds, count, 0);
      if (ready > 0) monitor_.Polled(fds, count, keys_);
      monitor_.Flush();
      if (keys_.size() > kKeyQueueLimit + kQueueSlack) FuzzFailure("the key queue runs past its limit");
      // The program takes keys once the queue is full.
      if (keys_.size() >= kKeyQueueLimit) {
        taken_.append(keys_.begin(), keys_.end());
        keys_.clear();
      }
      for (Monitor* m : monitors) m->Read();
      if (ready <= 0) return;
    }
    FuzzFailure("the node's waits never settle");
  }

  // A monitor's bytes in pieces, each followed by the node's waits.
  void Send(Monitor& m, std::vector<Monitor*> monitors) {
    InPieces(m.bytes, 512, [&](std::string_view piece) {
      // A node that has closed takes nothing more.
      if (m.closed || ::send(m.fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0) return false;
      Serve(monitors);
      return true;
    });
    Serve(monitors);
  }

 private:
  NodeMonitor monitor_;
  std::string address_;
  std::deque<uint8_t> keys_;
  std::string taken_;
};

// What a monitor's bytes ask for, as the node must read them.
struct Expected {
  bool answered = false;  // a whole request line (or one too long to be one)
  bool refused = false;
  MonitorRequest request = MonitorRequest::Status;
  std::string_view keys;  // the bytes behind the line, up to a Ctrl-]
  bool detaches = false;  // a Ctrl-] among them
};

Expected Expect(std::string_view bytes) {
  Expected e;
  const std::size_t end = bytes.find('\n');
  const std::size_t length = end == std::string_view::npos ? bytes.size() : end;
  if (length > kMonitorLineLimit) {
    e.answered = e.refused = true;
    return e;
  }
  if (end == std::string_view::npos) return e;
  std::string_view line = bytes.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  e.answered = true;
  e.refused = ParseHello(line, e.request) != HelloStatus::Ok;
  e.keys = bytes.substr(end + 1);
  const std::size_t detach = e.keys.find(static_cast<char>(kDetachKey));
  e.detaches = detach != std::string_view::npos;
  e.keys = e.keys.substr(0, detach);
  return e;
}

std::string Decoded(std::string_view bytes) {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  return std::string(keys.begin(), keys.end());
}

// The answer word of the monitor's first line, or "" when none came.
std::string AnswerWord(const Monitor& m, NodeAnswer& answer) {
  const std::size_t end = m.inbox.find('\n');
  if (end == std::string::npos) {
    if (!m.inbox.empty()) FuzzFailure("bytes for a monitor without an answer line");
    return "";
  }
  if (!ParseAnswer(std::string_view(m.inbox).substr(0, end), answer)) FuzzFailure("an answer line of no node");
  return answer.answer;
}

// What came after a KEYS or VIEW line: whole frames, a repaint first, the
// last word (if any) last.
std::string LastWord(const Monitor& m) {
  std::string_view rest = std::string_view(m.inbox).substr(m.inbox.find('\n') + 1);
  std::string lastWord;
  for (bool first = true; !rest.empty(); first = false) {
    const std::size_t n = FrameLength(rest);
    if (n == 0 || n > rest.size()) FuzzFailure("a frame cut short");
    if (!lastWord.empty()) FuzzFailure("a frame after the last word");
    if (rest[0] == kFrameNotice) {
      lastWord = std::string(rest.substr(kFrameHeader, n - kFrameHeader));
    } else if (rest[0] != kFrameData || (first && rest.substr(kFrameHeader, n - kFrameHeader).empty())) {
      FuzzFailure("a frame that is no screen and no last word");
    }
    rest.remove_prefix(n);
  }
  return lastWord;
}

}  // namespace
}  // namespace skarrow::fuzz

SKARROW_FUZZ_TARGET(monitor_keys) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  static const Folder folder;
  const Streams streams = SplitStreams(data, size);
  Monitor first(streams.keyboard);
  Monitor second(streams.line);
  const Expected one = Expect(first.bytes);
  const Expected two = Expect(second.bytes);
  std::string firstAnswer;
  std::string secondAnswer;
  NodeAnswer answer;
  std::string keys;
  {
    Node node(folder.Nodes());
    first.Connect(node.Address());
    node.Send(first, {&first});
    const bool secondComes = !second.bytes.empty() && !first.closed;
    if (secondComes) {
      second.Connect(node.Address());
      node.Send(second, {&first, &second});
    }
    keys = node.TakenKeys();
    node.monitor().Close("The node has ended.");
    first.Read();
    second.Read();
    first.Close();
    second.Close();

    // The first monitor's answer.
    firstAnswer = AnswerWord(first, answer);
    const char* want = "";
    if (one.answered) {
      want = one.refused                                 ? "REFUSED"
             : one.request == MonitorRequest::Status ? "STATUS"
             : one.request == MonitorRequest::View   ? "VIEW"
                                                     : "KEYS";
    }
    if (firstAnswer != want) FuzzFailure("the first monitor was answered " + firstAnswer + " instead of " + want);
    if (firstAnswer == "STATUS" && answer.fields != kStatus) FuzzFailure("the status came back otherwise");
    const bool firstHolds = firstAnswer == "KEYS" && !one.detaches;

    // The second one's, to the node as the first left it.
    if (secondComes) {
      secondAnswer = AnswerWord(second, answer);
      want = "";
      if (two.answered) {
        want = two.refused                                   ? "REFUSED"
               : two.request == MonitorRequest::Status   ? "STATUS"
               : two.request == MonitorRequest::View     ? "VIEW"
               : two.request == MonitorRequest::Attach && firstHolds ? "HELD"
                                                                     : "KEYS";
      }
      if (secondAnswer != want) FuzzFailure("the second monitor was answered " + secondAnswer + " instead of " + want);
    }
    const bool takenOver = firstHolds && secondAnswer == "KEYS";

    std::string expected;
    if (firstAnswer == "KEYS") expected += Decoded(one.keys);
    if (secondAnswer == "KEYS") expected += Decoded(two.keys);
    if (keys != expected) FuzzFailure("the keys in the queue are not the holder's keys as typed");

    // A watching monitor's last word: the take-over or the node's end; none
    // for one that detached.
    const auto checkWatch = [](const Monitor& m, const std::string& word, bool detached, bool taken) {
      if (word != "KEYS" && word != "VIEW") {
        if (!word.empty() && m.inbox.size() != m.inbox.find('\n') + 1) FuzzFailure("bytes after a closing answer");
        return;
      }
      const std::string last = LastWord(m);
      const bool wantsWord = !detached;
      if (wantsWord != !last.empty()) FuzzFailure("a last word where none belongs, or none where one does");
      if (taken && last.rfind("The keyboard was taken over by ", 0) != 0) FuzzFailure("no word of the take-over");
      if (!taken && !last.empty() && last != "The node has ended.") FuzzFailure("a last word of another kind");
    };
    checkWatch(first, firstAnswer, one.detaches, takenOver);
    checkWatch(second, secondAnswer, two.detaches, false);
  }
}

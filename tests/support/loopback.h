#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skarrow {

// A TCP socket that listens (a backlog of one) on 127.0.0.1, at a port the
// system picks; `flags` go with its type (SOCK_CLOEXEC). Its address, port
// and all, in `address`. -1 when none could be made.
inline int LoopbackListener(sockaddr_in& address, int flags = 0) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | flags, 0);
  if (listener < 0) return -1;
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

}  // namespace skarrow

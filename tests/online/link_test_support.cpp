// The raw TCP peer and listener of the link tests, over plain POSIX sockets.
#include "tests/online/link_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives the tests blocking loopback sockets whose waits are bounded by polling before each read or
// accept. A peer either connects out or wraps a socket the listener accepted, and then reads whole
// packets or watches for the connection to end. Failures come back as false or INVALID_SOCKET.
sockaddr_in loopback_address(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(LOOPBACK);
  return a;
}

bool readable_within(SOCKET s, int32_t limit_ms) {
  pollfd entry{s, POLLIN, 0};
  // A hang-up or error also counts as readable; the recv that follows then reports it without
  // blocking.
  return poll(&entry, 1, limit_ms) > 0;
}

}  // namespace

bool RawPeer::connect_to(uint16_t port) {
  socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address(port);
  return connect(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool RawPeer::receive(void* bytes, int32_t n, int32_t limit_ms) {
  auto* next = static_cast<uint8_t*>(bytes);
  while (n > 0) {
    // The limit applies to each wait, not to the whole packet, since TCP may deliver it in pieces.
    if (!readable_within(socket, limit_ms)) return false;
    ssize_t got = recv(socket, next, static_cast<size_t>(n), 0);
    if (got <= 0) return false;
    next += got;
    n -= static_cast<int32_t>(got);
  }
  return true;
}

bool RawPeer::closed_by_other_end(int32_t limit_ms) {
  uint8_t byte;
  auto start = std::chrono::steady_clock::now();
  while (elapsed_ms(start) < limit_ms) {
    // Short slices let the loop recheck the overall limit. Data that still arrives is read and
    // thrown away until the end or an error shows.
    if (!readable_within(socket, 50)) continue;
    ssize_t got = recv(socket, &byte, 1, 0);
    if (got <= 0) return true;
  }
  return false;
}

RawListener::RawListener() {
  socket = ::socket(AF_INET, SOCK_STREAM, 0);
  int reuse = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  // Port 0 lets the system pick a free one at bind; getsockname then reads back which.
  sockaddr_in a = loopback_address(0);
  socklen_t size = sizeof a;
  bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(socket, 4);
  getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
}

SOCKET RawListener::accept_within(int32_t limit_ms) {
  if (!readable_within(socket, limit_ms)) return INVALID_SOCKET;
  SOCKET s = accept(socket, nullptr, nullptr);
  return s < 0 ? INVALID_SOCKET : s;
}

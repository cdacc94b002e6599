// POSIX implementation of the Winsock-shaped socket layer.
#include "platform/os_sockets.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Start-ups minus clean-ups; written by whichever thread starts or cleans up.
std::atomic<int32_t> startups{0};

// Takes ip and port in host byte order and swaps both to network order, so callers pass plain
// numbers.
sockaddr_in ipv4_address(uint32_t ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(ip);
  return address;
}

int set_blocking(SOCKET s, bool blocking) {
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) return -1;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(s, F_SETFL, flags);
}

}  // namespace

int WSAStartup(uint16_t version) {
  if (version < WINSOCK_VERSION_1_1) return -1;
  startups.fetch_add(1);
  return 0;
}

// A failed exchange reloads seen, so the loop tests the fresh count again and two threads cleaning
// up at once cannot take it below zero.
int WSACleanup() {
  int32_t seen = startups.load();
  while (seen > 0) {
    if (startups.compare_exchange_weak(seen, seen - 1)) return 0;
  }
  return -1;
}

SOCKET tcp_socket() {
  SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? INVALID_SOCKET : s;
}

int bind_and_listen(SOCKET s, uint16_t port, int backlog) {
  int reuse = 1;
  // Has to come before bind, which is where the option takes effect.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address = ipv4_address(INADDR_ANY, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return listen(s, backlog) == 0 ? 0 : -1;
}

SOCKET accept_connection(SOCKET listening) {
  SOCKET s;
  do {
    s = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  return s < 0 ? INVALID_SOCKET : s;
}

// On a result of 1 the socket stays non-blocking until connect_wait sees the connection made; an
// immediate connection gets blocking mode back here.
int connect_start(SOCKET s, uint32_t ip, uint16_t port) {
  // POSIX would take "any address" for this machine; Winsock refuses it as a destination.
  if (ip == INADDR_ANY) return -1;
  if (set_blocking(s, false) != 0) return -1;
  sockaddr_in address = ipv4_address(ip, port);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return set_blocking(s, true) == 0 ? 0 : -1;
  // A connect interrupted by a signal goes on in the background, so EINTR counts as under way too.
  return errno == EINPROGRESS || errno == EINTR ? 1 : -1;
}

int connect_wait(SOCKET s, int32_t ms) {
  pollfd entry{s, POLLOUT, 0};
  int ready = poll(&entry, 1, ms);
  // A signal can end the wait before ms has passed; the caller just sees "still under way".
  if (ready == 0 || (ready < 0 && errno == EINTR)) return 1;
  if (ready < 0) return -1;
  int error = 0;
  socklen_t size = sizeof error;
  // A failed connect also makes the socket writable, so only SO_ERROR tells the two outcomes
  // apart.
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return -1;
  // send_whole and receive_whole need blocking mode: they would take EAGAIN for a broken
  // connection.
  return set_blocking(s, true) == 0 ? 0 : -1;
}

int send_whole(SOCKET s, const void* bytes, int32_t n) {
  const char* next = static_cast<const char*>(bytes);
  while (n > 0) {
    // The system may accept fewer bytes than asked: with n 1000 and 600 sent, the next pass offers
    // the remaining 400.
    ssize_t sent = send(s, next, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return -1;
    next += sent;
    n -= static_cast<int32_t>(sent);
  }
  return 0;
}

int receive_whole(SOCKET s, void* bytes, int32_t n) {
  char* next = static_cast<char*>(bytes);
  while (n > 0) {
    ssize_t got = recv(s, next, static_cast<size_t>(n), 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the peer closed its side; bytes that came before it are already in the buffer,
    // though the call fails.
    if (got <= 0) return -1;
    next += got;
    n -= static_cast<int32_t>(got);
  }
  return 0;
}

bool connection_gone(SOCKET s) {
  pollfd entry{s, POLLIN | POLLRDHUP, 0};
  if (poll(&entry, 1, 0) <= 0) return false;
  // Waiting data alone sets only POLLIN and does not count as gone, but a close by the peer shows
  // even while data is still unread.
  return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Shutting down instead of closing keeps the descriptor number from being reused while another
// thread is still blocked on it.
void interrupt_socket(SOCKET s) {
  if (s != INVALID_SOCKET) shutdown(s, SHUT_RDWR);
}

int closesocket(SOCKET s) { return s == INVALID_SOCKET ? -1 : close(s); }

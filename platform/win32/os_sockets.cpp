// The online link's socket calls over Winsock 1.1.
#include "platform/os_sockets.h"

namespace {

// Wraps stream sockets so that callers pass addresses and ports in host byte order and mostly get
// 0 or -1 back. A client calls connect_start, then connect_wait for as long as the answer is 1;
// the socket is non-blocking only during that time. Once connected, the whole-buffer calls block
// until every byte has moved or the connection fails.
sockaddr_in ipv4_address(uint32_t ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(ip);
  return address;
}

int set_blocking(SOCKET s, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &non_blocking) == 0 ? 0 : -1;
}

}  // namespace

int WSAStartup(uint16_t version) {
  WSADATA data;
  return WSAStartup(version, &data) == 0 ? 0 : -1;
}

SOCKET tcp_socket() { return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP); }

int bind_and_listen(SOCKET s, uint16_t port, int backlog) {
  // Winsock binds an address in TIME_WAIT again by itself; SO_REUSEADDR here would let another
  // program take the port from under a listening server.
  sockaddr_in address = ipv4_address(INADDR_ANY, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return listen(s, backlog) == 0 ? 0 : -1;
}

SOCKET accept_connection(SOCKET listening) { return accept(listening, nullptr, nullptr); }

// Returns 0 when connected at once, 1 when the attempt is still under way and connect_wait must
// follow, and -1 on failure.
int connect_start(SOCKET s, uint32_t ip, uint16_t port) {
  if (ip == INADDR_ANY) return -1;
  if (set_blocking(s, false) != 0) return -1;
  sockaddr_in address = ipv4_address(ip, port);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return set_blocking(s, true) == 0 ? 0 : -1;
  return WSAGetLastError() == WSAEWOULDBLOCK ? 1 : -1;
}

int connect_wait(SOCKET s, int32_t ms) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  // 1500 ms becomes 1 s and 500000 microseconds.
  timeval limit{ms / 1000, (ms % 1000) * 1000};
  int ready = select(0, nullptr, &writable, &failed, &limit);
  if (ready == 0) return 1;
  // Winsock reports a failed connection attempt in the exception set, not the writable one.
  if (ready < 0 || FD_ISSET(s, &failed)) return -1;
  return set_blocking(s, true) == 0 ? 0 : -1;
}

int send_whole(SOCKET s, const void* bytes, int32_t n) {
  const char* next = static_cast<const char*>(bytes);
  while (n > 0) {
    // send may take only part of the bytes, so the loop moves on by what it took.
    int sent = send(s, next, n, 0);
    if (sent <= 0) return -1;
    next += sent;
    n -= sent;
  }
  return 0;
}

int receive_whole(SOCKET s, void* bytes, int32_t n) {
  char* next = static_cast<char*>(bytes);
  while (n > 0) {
    int got = recv(s, next, n, 0);
    // 0 means the other side closed; bytes already received stay in the buffer, but the call still
    // fails.
    if (got <= 0) return -1;
    next += got;
    n -= got;
  }
  return 0;
}

bool connection_gone(SOCKET s) {
  // Readable with nothing to peek at is a closed connection; a failed peek is a failed one.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval now{0, 0};
  int ready = select(0, &readable, nullptr, nullptr, &now);
  if (ready < 0) return true;
  if (ready == 0) return false;
  char byte;
  // MSG_PEEK leaves the byte queued for the next receive_whole.
  return recv(s, &byte, 1, MSG_PEEK) <= 0;
}

void interrupt_socket(SOCKET s) {
  // Shutting down does not release the socket, which still has to be closed.
  if (s != INVALID_SOCKET) shutdown(s, 2);  // both directions
}

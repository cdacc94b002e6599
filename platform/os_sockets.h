// Winsock start-up and clean-up, and the few blocking calls the online link makes, each on one
// IPv4 stream socket: Winsock 1.1 itself on Windows, our own Winsock-shaped layer over POSIX
// TCP sockets elsewhere.
#pragma once
#include <cstdint>

constexpr uint16_t WINSOCK_VERSION_1_1 = 0x0101;

#ifdef _WIN32
// SOCKET, INVALID_SOCKET, WSACleanup and closesocket are Winsock's own. A socket handle fits
// 32 bits (the system keeps handles so for 32-bit processes), so a SharedWord may hold one.
#include <winsock.h>
// winuser.h's SendInput constant would stand for the game's INPUT_KEYBOARD (core/game_state.h)
// in every file that includes the system headers before using it.
#undef INPUT_KEYBOARD

// WSAStartup for the given version, its description left unread. 0 on success.
int WSAStartup(uint16_t version);
#else
using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;

// Nothing needs starting on POSIX; the calls keep Winsock's count of start-ups so that a
// clean-up without a start-up fails as it does there. 0 on success.
int WSAStartup(uint16_t version);
int WSACleanup();
#endif

// A new TCP socket (AF_INET, stream), or INVALID_SOCKET.
SOCKET tcp_socket();
// Binds to any local address at port (an address in TIME_WAIT may be bound again, as
// Winsock allows) and listens with the given backlog. 0 on success.
int bind_and_listen(SOCKET s, uint16_t port, int backlog);
// Waits for one connection; the connected socket, or INVALID_SOCKET.
SOCKET accept_connection(SOCKET listening);

// Starts connecting to ip (first octet most significant) at port without waiting.
// 0 connected, 1 under way, -1 failed (also for the address 0.0.0.0, as on Winsock).
int connect_start(SOCKET s, uint32_t ip, uint16_t port);
// Waits up to ms for a connection under way. 0 connected, 1 still under way, -1 failed.
int connect_wait(SOCKET s, int32_t ms);

// Sends or receives exactly n bytes, blocking. 0 when all went, -1 on an error or a closed
// connection. A send to a closed connection fails instead of raising SIGPIPE.
int send_whole(SOCKET s, const void* bytes, int32_t n);
int receive_whole(SOCKET s, void* bytes, int32_t n);
// True when the peer has closed the connection or it failed; never waits.
bool connection_gone(SOCKET s);

// Ends every transfer on the socket: a thread blocked in accept or receive on it returns
// with a failure, and so does every later call. The handle stays open.
void interrupt_socket(SOCKET s);
#ifndef _WIN32
int closesocket(SOCKET s);
#endif

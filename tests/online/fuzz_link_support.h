// What the link fuzzers share: a fresh link state, a connected socket pair that carries one
// hostile input, and the checks every packet that leaves this machine must pass.
#pragma once
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "online/link_state.h"

// Puts every field of the link back to its start value; no thread runs in a fuzzer.
inline void fresh_link_state() {
  link_state.~LinkState();
  new (&link_state) LinkState();
}

// A local stream connection: `near` is the side under test, `far` plays the hostile peer.
struct FuzzConnection {
  SOCKET near = INVALID_SOCKET;
  SOCKET far = INVALID_SOCKET;

  FuzzConnection() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) __builtin_trap();
    near = ends[0];
    far = ends[1];
  }
  FuzzConnection(const FuzzConnection&) = delete;
  FuzzConnection& operator=(const FuzzConnection&) = delete;
  ~FuzzConnection() { closesocket(far); }

  // The peer sends these bytes and then closes its sending side, so a short input ends every
  // receive instead of blocking it.
  void peer_sends(const uint8_t* bytes, size_t n) {
    if (n > 0 && send_whole(far, bytes, static_cast<int32_t>(n)) != 0) __builtin_trap();
    shutdown(far, SHUT_WR);
  }

  // Everything the side under test sent, up to cap bytes, without waiting.
  size_t peer_receives(uint8_t* bytes, size_t cap) {
    size_t got = 0;
    while (got < cap) {
      ssize_t n = recv(far, bytes + got, cap - got, MSG_DONTWAIT);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }
};

// The hostile peer's packet as the fuzzer wrote it, sealed when asked and long enough, so
// that the code behind the checksum is reached as often as the checksum itself.
inline void seal_if_whole(uint8_t* packet, size_t n, int32_t size, bool seal) {
  if (seal && n >= static_cast<size_t>(size)) seal_packet(packet, size);
}

// A name field as it is stored: always terminated within its 10 bytes.
inline void require_terminated_name(const SharedBytes<PLAYER_NAME_SIZE>& name) {
  char copy[PLAYER_NAME_SIZE];
  name.load(copy);
  if (copy[PLAYER_NAME_SIZE - 1] != 0) __builtin_trap();
}

// Link test helpers: a fresh link state, the frame clock's ticks, free loopback ports, and a
// raw TCP peer the tests script packet by packet.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "core/frame_clock.h"
#include "core/game_state.h"
#include "library/song_library.h"
#include "online/link_state.h"
#include "online/online_game.h"
#include "program/frame_tick.h"
#include "tests/support/loopback_port.h"

constexpr uint32_t LOOPBACK = 0x7F000001;

// Stops the threads and puts every field of the link back to its start value.
inline void fresh_link(int32_t is_server) {
  net_shutdown();
  link_state.~LinkState();
  new (&link_state) LinkState();
  session.link_started = 1;
  session.online = 1;
  session.is_server = is_server;
}

inline void end_link() {
  net_shutdown();
  session.link_started = 0;
  session.online = 0;
  session.is_server = 0;
}

// One call of the 20 ms timer callback, which paces the network threads.
inline void tick() { frame_clock_tick(FRAME_INTERVAL_MS); }

inline int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
      .count();
}

// Ticks every 20 ms, asking `done` after each tick, until it says yes or limit_ms have passed.
inline bool tick_until(const std::function<bool()>& done, int64_t limit_ms = 10000) {
  auto start = std::chrono::steady_clock::now();
  while (elapsed_ms(start) < limit_ms) {
    tick();
    if (done()) return true;
    Sleep(FRAME_INTERVAL_MS);
  }
  return false;
}


inline SongMessage song_message(const char* title, const char* artist) {
  SongMessage m{};
  std::strncpy(m.title, title, sizeof m.title - 1);
  std::strncpy(m.artist, artist, sizeof m.artist - 1);
  m.difficulty = MESSAGE_STILL_CHOOSING;
  return m;
}

inline void set_song_table(const char* name, const char* artist) {
  song_table[0] = SongEntry{};
  std::strncpy(song_table[0].name, name, SONG_TEXT_SIZE - 1);
  std::strncpy(song_table[0].artist, artist, SONG_TEXT_SIZE - 1);
  song_count = 1;
}

// A short packet of the given kind and name, sealed.
inline ShortPacket short_packet(uint16_t kind, const char* name = "Peer") {
  ShortPacket p{};
  p.kind = kind;
  std::strncpy(p.name, name, sizeof p.name - 1);
  seal_packet(&p, sizeof p);
  return p;
}

// One end of a TCP connection the test drives itself.
struct RawPeer {
  SOCKET socket = INVALID_SOCKET;
  RawPeer() = default;
  explicit RawPeer(SOCKET s) : socket(s) {}
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer() { closesocket(socket); }

  bool connect_to(uint16_t port);
  bool send(const void* bytes, int32_t n) { return send_whole(socket, bytes, n) == 0; }
  // Reads exactly n bytes unless nothing more comes within limit_ms; false then or on EOF.
  bool receive(void* bytes, int32_t n, int32_t limit_ms = 3000);
  // True once the other end has closed the connection (within limit_ms).
  bool closed_by_other_end(int32_t limit_ms);
};

// A listening socket on loopback the test accepts connections from.
struct RawListener {
  SOCKET socket = INVALID_SOCKET;
  uint16_t port = 0;
  RawListener();
  ~RawListener() { closesocket(socket); }
  // The next connection within limit_ms, or INVALID_SOCKET.
  SOCKET accept_within(int32_t limit_ms);
};

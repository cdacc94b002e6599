// Starting and stopping the link's roles, the 20 ms pacing, the link status and the hand-over of
// the game-state records.
#include "online/net_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/song_tracks.h"
#include "online/link_state.h"

namespace {

// Creates the role's semaphore and thread on the first start. -1 when the semaphore cannot be
// created; the program ends when the thread cannot be.
int32_t create_role_thread(ThreadParking& parking, ThreadStart body) {
  if (!parking.wake) parking.wake = CreateSemaphore(0, 1);
  if (!parking.wake) return -1;
  if (!parking.thread) {
    parking.thread = CreateThread(NETWORK_THREAD_STACK, body, nullptr);
    if (!parking.thread) {
      std::puts("Network thread: create fail");
      std::exit(1);
    }
  }
  parking.waiting = 1;  // the next tick wakes it
  return 0;
}

void stop_role_thread(ThreadParking& parking, SharedWord& quit, SharedWord& reset,
                      void (*interrupt)()) {
  if (parking.thread) {
    // The quit flag comes first, so a thread woken from a blocked call leaves at once.
    reset = 1;
    quit = 1;
    interrupt();
    ReleaseSemaphore(parking.wake, 1);
    WaitForSingleObject(parking.thread, INFINITE);
    CloseHandle(parking.thread);
    parking.thread = nullptr;
  }
  if (parking.wake) CloseHandle(parking.wake);
  parking.wake = nullptr;
}

void count_down(SharedWord& timeout) {
  int32_t t = timeout.load();
  while (t > LINK_TIMEOUT_EXPIRED && !timeout.compare_exchange_weak(t, t - 1)) {
  }
}

}  // namespace

int32_t net_start_server() {
  LinkState& s = link_state;
  s.server_idle = 0;
  s.client_idle = 1;
  loading_busy = 0;
  clear_rings();
  if (s.client_state.load() > CLIENT_WINSOCK) interrupt_client_socket();
  s.client_reset = 1;
  s.server_start_state = START_NONE;
  if (s.server_state.load() > SERVER_WINSOCK) interrupt_server_sockets();
  s.server_reset = 1;
  s.client_left = 0;
  s.server_timeout = LINK_TIMEOUT_OFF;
  s.server_quit = 0;
  if (create_role_thread(s.server_parking, server_thread) != 0) return -1;
  s.server_stop_pending = 1;  // the first replies are stops until the client acknowledges one
  return 0;
}

int32_t net_start_client() {
  LinkState& s = link_state;
  loading_busy = 0;
  s.server_idle = 1;
  s.client_idle = 0;
  clear_rings();
  if (s.server_state.load() > SERVER_WINSOCK) interrupt_server_sockets();
  s.client_request = REQUEST_IDLE;
  s.client_start_kind = PKT_IDLE;
  s.client_timeout = LINK_TIMEOUT_OFF;
  if (s.client_state.load() > CLIENT_WINSOCK) interrupt_client_socket();
  s.server_reset = 1;
  s.client_reset = 1;
  s.partner_stopped = 0;
  s.client_quit = 0;
  return create_role_thread(s.client_parking, client_thread);
}

void net_shutdown() {
  LinkState& s = link_state;
  s.server_idle = 1;
  s.client_idle = 1;
  s.server_parking.waiting = 0;
  s.client_parking.waiting = 0;
  stop_role_thread(s.server_parking, s.server_quit, s.server_reset, interrupt_server_sockets);
  stop_role_thread(s.client_parking, s.client_quit, s.client_reset, interrupt_client_socket);
}

void net_tick(int32_t is_server) {
  LinkState& s = link_state;
  s.client_rx_ticks.fetch_add(1);
  s.server_rx_ticks.fetch_add(1);
  count_down(s.server_timeout);
  count_down(s.client_timeout);
  if (is_server) {
    if (!s.server_quit.load()) unpark(s.server_parking);
  } else if (!s.client_quit.load()) {
    unpark(s.client_parking);
  }
}

void net_set_listen_port(uint16_t port) { link_state.listen_port = port; }

void net_set_remote_address(uint32_t ip, uint16_t port) {
  link_state.remote_ip = static_cast<int32_t>(ip);
  link_state.remote_port = port;
}

int32_t net_link_status(int32_t is_server) {
  const LinkState& s = link_state;
  bool connected = is_server ? s.server_state.load() == SERVER_CONNECTED
                             : s.client_state.load() == CLIENT_CONNECTED;
  if (!connected) return LINK_OFFLINE;
  // A count that ran past the top of the word is long silence too.
  int32_t ticks = is_server ? s.server_rx_ticks.load() : s.client_rx_ticks.load();
  return ticks >= 0 && ticks <= LINK_ONLINE_TICKS ? LINK_ONLINE : LINK_BUSY;
}

void net_peer_name(int32_t is_server, char out[PLAYER_NAME_SIZE]) {
  (is_server ? link_state.server_peer_name : link_state.client_peer_name).load(out);
  out[PLAYER_NAME_SIZE - 1] = 0;
}

void net_queue_state(const uint8_t record[STATE_RECORD_SIZE]) {
  LinkState& s = link_state;
  state_timeout_step();
  int32_t count = s.out_count.load();
  if (count < 0 || count >= STATE_RING_RECORDS) return;
  s.out_ring.store(count * STATE_RECORD_SIZE, record, STATE_RECORD_SIZE);
  // A network thread that sent or dropped the ring meanwhile wins; this record is lost.
  s.out_count.compare_exchange_strong(count, count + 1);
}

void net_next_state(uint8_t out[STATE_RECORD_SIZE]) {
  LinkState& s = link_state;
  state_timeout_step();
  for (;;) {
    int32_t serial = s.in_ring.serial.load();
    if (serial & 1) {
      Sleep(0);
      continue;
    }
    int32_t index = s.in_index.load();
    if (index < 0 || index >= STATE_RING_RECORDS) {
      std::memset(out, 0, STATE_RECORD_SIZE);
      return;
    }
    s.in_ring.load(index * STATE_RECORD_SIZE, out, STATE_RECORD_SIZE);
    // A new ring stored during the copy: take its first record instead.
    if (s.in_ring.serial.load() != serial) continue;
    if (!s.in_index.compare_exchange_strong(index, index + 1)) continue;
    if (index == 0) {
      // The ring's header words go, so they can never be taken for a record again.
      int32_t header;
      std::memcpy(&header, out, 4);
      s.in_ring.words[0].compare_exchange_strong(header, 0);
    }
    return;
  }
}

// The server's network thread: listens, accepts one client and answers each of its requests.
#include <cstring>

#include "audio/song_tracks.h"
#include "online/link_state.h"

namespace {

LinkState& s = link_state;

void close_server_sockets() {
  s.server_connection.close(s.server_interrupting);
  s.server_listening.close(s.server_interrupting);
}

void reset_server() {
  close_server_sockets();
  s.server_timeout = LINK_TIMEOUT_OFF;
  if (s.server_state.load() != SERVER_NO_WINSOCK) WSACleanup();
  s.server_state = SERVER_NO_WINSOCK;
}

// Moves server_state on unless another thread set it meanwhile (a time-out step), whose value
// then stands.
void advance(int32_t from, int32_t to) { s.server_state.compare_exchange_strong(from, to); }

void drop_connection() {
  s.server_connection.close(s.server_interrupting);
  advance(SERVER_CONNECTED, SERVER_LISTENING);
}

bool stores_peer_name(uint16_t kind) {
  return kind == PKT_IDLE || kind == PKT_SONG_OVER || kind == PKT_SONG_REQUEST ||
         kind == PKT_CLIENT_QUIT || kind == PKT_STOP || kind == PKT_CLIENT_READY;
}

void store_peer_name(const char* name) {
  char terminated[PLAYER_NAME_SIZE];
  std::memcpy(terminated, name, PLAYER_NAME_SIZE);
  terminated[PLAYER_NAME_SIZE - 1] = 0;
  s.server_peer_name.store(terminated);
}

// The reply to a song request: the current message with the server's name, or an empty
// message when none is handed out.
void song_reply(uint8_t* reply, const char* local_name) {
  uint16_t kind = static_cast<uint16_t>(s.server_song_kind.load());
  if (kind != PKT_CHOICE && kind != PKT_START) {
    std::memcpy(reply + offsetof(ShortPacket, name), local_name, PLAYER_NAME_SIZE);
    return;
  }
  SongMessage message;
  s.server_song_message.load(&message);
  message.kind = kind;
  std::memcpy(message.name, local_name, PLAYER_NAME_SIZE);
  std::memcpy(reply, &message, SONG_MESSAGE_SIZE);
}

// An acknowledgement names the message it answers by its first 64 bytes; one for a message
// that has since been replaced acknowledges nothing.
void take_acknowledgement(const uint8_t* ack) {
  SongMessage message;
  s.server_song_message.load(&message);
  const auto* stored = reinterpret_cast<const uint8_t*>(&message);
  if (std::memcmp(ack + 4, stored + 4, SHORT_PACKET_SIZE - 4) != 0) return;
  int32_t expected = PKT_CHOICE;
  s.server_song_kind.compare_exchange_strong(expected, PKT_CHOICE_ACK);
}

// The ring request waits for four records of this machine's own state, unless the client has
// left, the connection is gone, or the thread is to stop or has waited too long.
void wait_for_out_ring() {
  for (;;) {
    if (s.out_count.load() >= STATE_RING_RECORDS || s.client_left.load()) return;
    if (s.server_quit.load() || s.server_idle.load() || s.server_reset.load()) return;
    if (s.server_timeout.load() == LINK_TIMEOUT_EXPIRED) return;
    if (s.server_state.load() != SERVER_CONNECTED) return;
    if (connection_gone(s.server_connection.handle.load())) return;
    park(s.server_parking);
  }
}

void ring_reply(const uint8_t* request, uint8_t* reply) {
  s.in_ring.store_whole(request);
  s.in_index = 0;
  s.server_song_kind = PKT_IDLE;
  wait_for_out_ring();
  s.out_ring.load(0, reply, STATE_RING_SIZE);
  set_packet_kind(reply, PKT_STATE_RING);
  s.out_ring.clear();
  s.out_count = 0;
}

// Builds the reply to a request whose checksum matched; returns its size.
int32_t build_reply(const uint8_t* request, uint8_t* reply) {
  char local_name[PLAYER_NAME_SIZE];
  s.server_local_name.load(local_name);
  local_name[PLAYER_NAME_SIZE - 1] = 0;
  std::memset(reply, 0, STATE_RING_SIZE);
  std::memcpy(reply + offsetof(ShortPacket, name), local_name, PLAYER_NAME_SIZE);
  uint16_t reply_kind = PKT_IDLE;
  int32_t size = SHORT_PACKET_SIZE;

  uint16_t kind = packet_kind(request);
  if (stores_peer_name(kind))
    store_peer_name(reinterpret_cast<const char*>(request) + offsetof(ShortPacket, name));
  int32_t confirmed = START_GO_SENT;
  switch (kind) {
    case PKT_IDLE:
      s.client_left = 1;
      break;
    case PKT_SONG_OVER:
      Sleep(5);
      break;
    case PKT_SONG_REQUEST:
      s.server_start_state.compare_exchange_strong(confirmed, START_CLIENT_CONFIRMED);
      song_reply(reply, local_name);
      reply_kind = packet_kind(reply);
      size = SONG_MESSAGE_SIZE;
      break;
    case PKT_CLIENT_QUIT:
      s.client_left = 1;
      s.server_stop_pending = 0;
      reply_kind = PKT_CLIENT_QUIT;
      break;
    case PKT_STOP:
      s.server_stop_pending = 0;
      break;
    case PKT_STATE_RING:
      s.server_start_state.compare_exchange_strong(confirmed, START_CLIENT_CONFIRMED);
      rearm_timeout(s.server_timeout);
      ring_reply(request, reply);
      reply_kind = PKT_STATE_RING;
      size = STATE_RING_SIZE;
      break;
    case PKT_CLIENT_READY: {
      s.client_left = 0;
      s.server_timeout = LINK_TIMEOUT_TICKS;
      int32_t start = s.server_start_state.load();
      if (start == START_SERVER_READY)
        s.server_start_state.compare_exchange_strong(start, START_GO_SENT);
      reply_kind = start != START_NONE ? PKT_SERVER_GO : PKT_SERVER_NOT_READY;
      break;
    }
    case PKT_CHOICE_ACK:
      take_acknowledgement(request);
      break;
    default:
      Sleep(loading_busy.load() ? 5 : 250);
      break;
  }

  if (s.server_stop_pending.load()) {
    s.server_timeout = LINK_TIMEOUT_TICKS;
    s.client_left = 0;
    // A plain stop, a ring's cut to 64 bytes: a ring's or a song message's own bytes at
    // offset 4 would pass for the server's name.
    reply_kind = PKT_STOP;
    if (size == STATE_RING_SIZE) size = SHORT_PACKET_SIZE;
    std::memset(reply, 0, STATE_RING_SIZE);
    std::memcpy(reply + offsetof(ShortPacket, name), local_name, PLAYER_NAME_SIZE);
  }
  set_packet_kind(reply, reply_kind);
  Sleep(loading_busy.load() ? 500 : 5);
  seal_packet(reply, size);
  return size;
}

// One request and its reply. False when the connection was lost.
bool serve_one_request() {
  SOCKET c = s.server_connection.handle.load();
  uint8_t request[STATE_RING_SIZE];
  if (receive_whole(c, request, SHORT_PACKET_SIZE) != 0) return false;
  int32_t size = SHORT_PACKET_SIZE;
  if (packet_kind(request) == PKT_STATE_RING) {
    size = STATE_RING_SIZE;
    if (receive_whole(c, request + SHORT_PACKET_SIZE, STATE_RING_SIZE - SHORT_PACKET_SIZE) != 0)
      return false;
  }
  // Only a packet that passes its checksum counts as heard from the client.
  if (!packet_sealed(request, size)) return true;
  s.server_rx_ticks = 0;
  rearm_timeout(s.server_timeout);

  uint8_t reply[STATE_RING_SIZE];
  int32_t reply_size = build_reply(request, reply);
  return send_whole(c, reply, reply_size) == 0;
}

// One step of the server's states; false asks to park until the next tick.
bool server_step() {
  switch (s.server_state.load()) {
    case SERVER_NO_WINSOCK:
      if (WSAStartup(WINSOCK_VERSION_1_1) != 0) return false;
      advance(SERVER_NO_WINSOCK, SERVER_WINSOCK);
      return true;
    case SERVER_WINSOCK: {
      close_server_sockets();  // left over from a dropped connection
      SOCKET l = tcp_socket();
      if (l == INVALID_SOCKET) return false;
      s.server_listening.handle = l;
      advance(SERVER_WINSOCK, SERVER_SOCKET);
      return true;
    }
    case SERVER_SOCKET: {
      uint16_t port = static_cast<uint16_t>(s.listen_port.load());
      if (bind_and_listen(s.server_listening.handle.load(), port, 1) != 0) {
        s.server_listening.close(s.server_interrupting);
        advance(SERVER_SOCKET, SERVER_WINSOCK);
        return false;
      }
      advance(SERVER_SOCKET, SERVER_LISTENING);
      return true;
    }
    case SERVER_LISTENING: {
      SOCKET c = accept_connection(s.server_listening.handle.load());
      if (c == INVALID_SOCKET) return false;
      s.server_connection.close(s.server_interrupting);
      s.server_connection.handle = c;
      advance(SERVER_LISTENING, SERVER_CONNECTED);
      return true;
    }
    case SERVER_CONNECTED:
      if (!serve_one_request()) drop_connection();
      return true;
  }
  return false;
}

}  // namespace

DWORD server_thread(void*) {
  bool parking = true;  // created parked: the first tick wakes it
  while (!s.server_quit.load()) {
    if (parking) park(s.server_parking);
    parking = false;
    if (s.server_reset.exchange(0)) reset_server();
    if (s.server_quit.load()) break;
    if (s.server_idle.load()) {
      parking = true;
      continue;
    }
    parking = !server_step();
  }
  if (s.server_reset.exchange(0)) reset_server();
  close_server_sockets();
  return 0;
}

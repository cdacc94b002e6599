// The client's network thread: connects to the server and sends one request after another,
// acting on each reply.
#include <cstring>

#include "audio/song_tracks.h"
#include "library/song_library.h"
#include "online/link_state.h"

namespace {

LinkState& s = link_state;

constexpr int32_t CONNECT_SLICE_MS = 100;  // how often a connection under way looks at the flags

void reset_client() {
  s.client_connection.close(s.client_interrupting);
  if (s.client_state.load() != CLIENT_NO_WINSOCK) WSACleanup();
  s.client_state = CLIENT_NO_WINSOCK;
}

// Moves client_state on unless another thread set it meanwhile, whose value then stands.
void advance(int32_t from, int32_t to) { s.client_state.compare_exchange_strong(from, to); }

void drop_connection() {
  s.client_connection.close(s.client_interrupting);
  advance(CLIENT_CONNECTED, CLIENT_WINSOCK);
}

// Acts on a reply only while the request it answers is still the one wanted: a request the
// operations set meanwhile (a quit above all) is never overwritten.
bool replace_request(int32_t sent, int32_t next) {
  return s.client_request.compare_exchange_strong(sent, next);
}

void store_peer_name(const uint8_t* name) {
  char terminated[PLAYER_NAME_SIZE];
  std::memcpy(terminated, name, PLAYER_NAME_SIZE);
  terminated[PLAYER_NAME_SIZE - 1] = 0;
  s.client_peer_name.store(terminated);
}

bool connecting_abandoned() {
  return s.client_quit.load() || s.client_reset.load() || s.client_idle.load() ||
         s.client_state.load() != CLIENT_SOCKET;
}

// States 1 and 2: a new socket connected to the server. False asks to park.
bool connect_to_server() {
  s.client_connection.close(s.client_interrupting);  // left over from a dropped connection
  SOCKET c = tcp_socket();
  if (c == INVALID_SOCKET) {
    WSACleanup();
    s.client_state = CLIENT_NO_WINSOCK;
    return false;
  }
  s.client_connection.handle = c;
  s.client_state = CLIENT_SOCKET;
  uint32_t ip = static_cast<uint32_t>(s.remote_ip.load());
  int result = connect_start(c, ip, static_cast<uint16_t>(s.remote_port.load()));
  while (result == 1) {
    if (connecting_abandoned()) return true;  // the loop looks at the flags again
    result = connect_wait(c, CONNECT_SLICE_MS);
  }
  if (result != 0) {
    s.client_connection.close(s.client_interrupting);
    advance(CLIENT_SOCKET, CLIENT_WINSOCK);
    return false;
  }
  advance(CLIENT_SOCKET, CLIENT_CONNECTED);
  return true;
}

// The ring request waits for four records of this machine's own state, unless the server
// stopped, the connection is gone, the role went idle or the wait took too long. False when
// the thread is to end instead.
bool wait_for_out_ring(SOCKET c) {
  for (;;) {
    if (s.client_quit.load()) return false;
    if (s.out_count.load() >= STATE_RING_RECORDS || s.partner_stopped.load()) return true;
    if (s.client_idle.load() || s.client_reset.load()) return true;
    if (s.client_timeout.load() == LINK_TIMEOUT_EXPIRED) return true;
    if (s.client_state.load() != CLIENT_CONNECTED || connection_gone(c)) return true;
    park(s.client_parking);
  }
}

// Sends the acknowledgement of a choice the client has: the message's first 64 bytes as a
// PKT_CHOICE_ACK. Its reply carries nothing. False when the connection was lost.
bool acknowledge_choice(SOCKET c, const uint8_t* message) {
  uint8_t ack[SHORT_PACKET_SIZE];
  std::memcpy(ack, message, SHORT_PACKET_SIZE);
  set_packet_kind(ack, PKT_CHOICE_ACK);
  seal_packet(ack, SHORT_PACKET_SIZE);
  if (send_whole(c, ack, SHORT_PACKET_SIZE) != 0) return false;
  uint8_t reply[SHORT_PACKET_SIZE];
  return receive_whole(c, reply, SHORT_PACKET_SIZE) == 0;
}

// Acts on a reply that passed its checksum. False when the connection was lost.
bool act_on_reply(SOCKET c, const uint8_t* reply, int32_t size, int32_t sent) {
  const uint8_t* name = reply + offsetof(ShortPacket, name);
  switch (packet_kind(reply)) {
    case PKT_START: {
      if (size != SONG_MESSAGE_SIZE) return true;
      SongMessage message;
      std::memcpy(&message, reply, SONG_MESSAGE_SIZE);
      if (!song_message_options_valid(message)) return true;
      terminate_song_message(message);
      s.client_timeout = LINK_TIMEOUT_OFF;
      s.client_start_message.store(&message);
      s.client_start_kind = PKT_START;
      store_peer_name(reinterpret_cast<const uint8_t*>(message.name));
      replace_request(sent, REQUEST_HAVE_START);  // unless the client announced ready meanwhile
      return true;
    }
    case PKT_CLIENT_QUIT:
      s.client_timeout = LINK_TIMEOUT_OFF;
      replace_request(sent, REQUEST_IDLE);
      store_peer_name(name);
      return true;
    case PKT_IDLE:
    case PKT_HAVE_START:
      store_peer_name(name);
      return true;
    case PKT_STOP: {
      int32_t now = s.client_request.load();
      if (now == REQUEST_SONG) {
        replace_request(REQUEST_SONG, REQUEST_STOP);
      } else if (now == REQUEST_STATE_RING || now == REQUEST_READY) {
        s.partner_stopped = 1;
        s.out_count = STATE_RING_RECORDS;
      }
      store_peer_name(name);
      return true;
    }
    case PKT_STATE_RING:
      if (size != STATE_RING_SIZE) return true;
      s.in_ring.store_whole(reply);
      s.in_index = 0;
      return true;
    case PKT_SERVER_GO:
      if (replace_request(sent, REQUEST_STATE_RING)) {
        s.out_count = STATE_RING_RECORDS;  // the first ring goes at once
        s.partner_stopped = 0;
      }
      store_peer_name(name);
      return true;
    case PKT_CHOICE: {
      if (size != SONG_MESSAGE_SIZE) return true;
      SongMessage message;
      std::memcpy(&message, reply, SONG_MESSAGE_SIZE);
      if (!song_message_options_valid(message)) return true;
      terminate_song_message(message);
      store_peer_name(reinterpret_cast<const uint8_t*>(message.name));
      if (!client_has_song(message)) return true;
      return acknowledge_choice(c, reply);
    }
  }
  return true;
}

// The request client_request asks for; *expected becomes the size of its reply. False when
// the thread is to end instead of sending.
bool build_request(SOCKET c, int32_t request, uint8_t* packet, int32_t* size, int32_t* expected) {
  std::memset(packet, 0, STATE_RING_SIZE);
  s.client_local_name.load(packet + offsetof(ShortPacket, name));
  packet[offsetof(ShortPacket, name) + PLAYER_NAME_SIZE - 1] = 0;
  *size = SHORT_PACKET_SIZE;
  *expected = SHORT_PACKET_SIZE;
  uint16_t kind = PKT_IDLE;
  switch (request) {
    case REQUEST_SONG:
      kind = PKT_SONG_REQUEST;
      s.client_timeout = LINK_TIMEOUT_TICKS;
      *expected = SONG_MESSAGE_SIZE;
      break;
    case REQUEST_STATE_RING:
      rearm_timeout(s.client_timeout);
      if (!wait_for_out_ring(c)) return false;
      s.out_ring.load(0, packet, STATE_RING_SIZE);
      s.out_ring.clear();
      s.out_count = 0;
      kind = PKT_STATE_RING;
      *size = STATE_RING_SIZE;
      break;
    case REQUEST_READY:
      kind = PKT_CLIENT_READY;
      s.client_timeout = LINK_TIMEOUT_TICKS;
      break;
    case REQUEST_STOP:
      // The acknowledgement goes back to asking for the song: an idle request in between
      // would tell the server this client has left.
      kind = PKT_STOP;
      s.client_timeout = LINK_TIMEOUT_OFF;
      replace_request(REQUEST_STOP, REQUEST_SONG);
      break;
    case REQUEST_QUIT:
      kind = PKT_CLIENT_QUIT;
      s.client_timeout = LINK_TIMEOUT_OFF;
      break;
    case REQUEST_HAVE_START:
      kind = PKT_HAVE_START;
      break;
    case REQUEST_SONG_OVER:
      kind = PKT_SONG_OVER;
      break;
  }
  set_packet_kind(packet, kind);
  return true;
}

// One request and its reply on the connected socket. False asks to park.
bool exchange_one_request() {
  SOCKET c = s.client_connection.handle.load();
  int32_t request = s.client_request.load();
  uint8_t packet[STATE_RING_SIZE];
  int32_t size, expected;
  if (!build_request(c, request, packet, &size, &expected)) return true;
  seal_packet(packet, size);
  if (loading_busy.load()) Sleep(500);
  if (send_whole(c, packet, size) != 0) {
    drop_connection();
    return false;
  }

  // The kind decides the size only between the three sizes: a ring is 256 bytes, anything
  // else the size the request expects.
  uint8_t reply[STATE_RING_SIZE] = {};
  if (receive_whole(c, reply, SHORT_PACKET_SIZE) != 0) {
    drop_connection();
    return true;
  }
  int32_t reply_size = packet_kind(reply) == PKT_STATE_RING ? STATE_RING_SIZE : expected;
  if (receive_whole(c, reply + SHORT_PACKET_SIZE, reply_size - SHORT_PACKET_SIZE) != 0) {
    drop_connection();
    return true;
  }
  if (!packet_sealed(reply, reply_size)) return false;
  s.client_rx_ticks = 0;
  rearm_timeout(s.client_timeout);
  if (!act_on_reply(c, reply, reply_size, request)) drop_connection();
  return true;
}

// One step of the client's states; false asks to park until the next tick.
bool client_step() {
  int32_t state = s.client_state.load();
  if (state == CLIENT_NO_WINSOCK) {
    if (WSAStartup(WINSOCK_VERSION_1_1) != 0) return false;
    advance(CLIENT_NO_WINSOCK, CLIENT_WINSOCK);
    state = s.client_state.load();
  }
  if (state == CLIENT_WINSOCK || state == CLIENT_SOCKET) return connect_to_server();
  return exchange_one_request();
}

}  // namespace

bool client_has_song(const SongMessage& message) {
  int32_t count = song_count;
  if (count > SONG_TABLE_SIZE) count = SONG_TABLE_SIZE;
  for (int32_t i = 0; i < count; ++i) {
    const SongEntry& song = song_table[i];
    if (std::strncmp(song.name, message.title, MESSAGE_TEXT_SIZE) == 0 &&
        std::strncmp(song.artist, message.artist, MESSAGE_TEXT_SIZE) == 0) {
      s.announced_choice.store(&message);
      return true;
    }
  }
  return false;
}

DWORD client_thread(void*) {
  bool parking = true;  // created parked: the first tick wakes it
  while (!s.client_quit.load()) {
    if (parking) park(s.client_parking);
    parking = false;
    if (s.client_reset.exchange(0)) reset_client();
    if (s.client_quit.load()) break;
    if (s.client_idle.load()) {
      parking = true;
      continue;
    }
    parking = !client_step();
  }
  if (s.client_reset.exchange(0)) reset_client();
  s.client_connection.close(s.client_interrupting);
  return 0;
}

// libFuzzer entry for the server's side of the link: one hostile request on the connection,
// the reply the server builds for it and the link words it leaves. Built by
// scripts/fuzz.sh. Byte 0 sets the server's state, the rest is what the client sends.
#include "online/link_server.cpp"  // the reply rules are private to the server thread's file

#include "tests/online/fuzz_link_support.h"

namespace {

constexpr uint16_t SONG_KINDS[4] = {PKT_IDLE, PKT_CHOICE, PKT_START, PKT_CHOICE_ACK};

// The message the server hands out: a real choice of one song.
void offer_song(uint16_t kind) {
  SongMessage m{};
  m.kind = kind;
  m.phrase_seed = 12345;
  std::strcpy(m.title, "Song");
  std::strcpy(m.artist, "Band");
  m.chart = 8;
  m.difficulty = 2;
  s.server_song_message.store(&m);
  s.server_song_kind = kind;
}

// This machine's own four records, ready for a ring reply, so a ring request never parks.
void queue_own_ring() {
  uint8_t ring[STATE_RING_SIZE];
  for (int32_t i = 0; i < STATE_RING_SIZE; ++i) ring[i] = static_cast<uint8_t>(i);
  s.out_ring.store(0, ring, STATE_RING_SIZE);
  s.out_count = STATE_RING_RECORDS;
}

bool reply_kind_allowed(uint16_t kind, int32_t size) {
  switch (kind) {
    case PKT_IDLE:
    case PKT_STOP:  // a pending stop replaces a song reply at its size
      return size == SHORT_PACKET_SIZE || size == SONG_MESSAGE_SIZE;
    case PKT_CHOICE:
    case PKT_START:
      return size == SONG_MESSAGE_SIZE;
    case PKT_STATE_RING:
      return size == STATE_RING_SIZE;
    case PKT_CLIENT_QUIT:
    case PKT_SERVER_GO:
    case PKT_SERVER_NOT_READY:
      return size == SHORT_PACKET_SIZE;
  }
  return false;
}

// The single reply: whole, sealed, of a kind the server sends at a size that kind has, and
// carrying the server's own name.
void require_one_good_reply(const uint8_t* reply, size_t n) {
  int32_t size = static_cast<int32_t>(n);
  if (size != SHORT_PACKET_SIZE && size != SONG_MESSAGE_SIZE && size != STATE_RING_SIZE) __builtin_trap();
  if (!packet_sealed(reply, size)) __builtin_trap();
  const uint16_t kind = packet_kind(reply);
  if (!reply_kind_allowed(kind, size)) __builtin_trap();
  const bool song = kind == PKT_CHOICE || kind == PKT_START;
  const int32_t name_at = song ? offsetof(SongMessage, name) : offsetof(ShortPacket, name);
  if (kind != PKT_STATE_RING && std::strcmp(reinterpret_cast<const char*>(reply + name_at), "Server") != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 2 * STATE_RING_SIZE) return 0;
  const uint8_t setup = data[0];
  fresh_link_state();
  s.server_local_name.store("Server\0\0\0");
  s.server_stop_pending = setup & 1;
  s.server_start_state = (setup >> 1) & 3;
  offer_song(SONG_KINDS[(setup >> 3) & 3]);
  s.client_left = (setup >> 6) & 1;
  s.server_timeout = (setup >> 7) ? LINK_TIMEOUT_EXPIRED : LINK_TIMEOUT_TICKS;
  queue_own_ring();

  uint8_t request[2 * STATE_RING_SIZE];
  const size_t n = size - 1;
  std::memcpy(request, data + 1, n);
  if (n >= 4) seal_if_whole(request, n, packet_kind(request) == PKT_STATE_RING ? STATE_RING_SIZE : SHORT_PACKET_SIZE,
                            (setup >> 5) & 1);

  FuzzConnection link;
  s.server_connection.handle = link.near;
  s.server_state = SERVER_CONNECTED;
  link.peer_sends(request, n);
  serve_one_request();

  uint8_t reply[2 * STATE_RING_SIZE];
  const size_t got = link.peer_receives(reply, sizeof reply);
  if (got > 0) {
    // Only a whole request that passed its checksum is answered, and while a stop is pending
    // with a stop, unless the client acknowledged or quit.
    const uint16_t kind = packet_kind(request);
    const int32_t request_size = kind == PKT_STATE_RING ? STATE_RING_SIZE : SHORT_PACKET_SIZE;
    if (n < static_cast<size_t>(request_size) || !packet_sealed(request, request_size)) __builtin_trap();
    require_one_good_reply(reply, got);
    const bool stop_lifted = kind == PKT_STOP || kind == PKT_CLIENT_QUIT;
    if ((setup & 1) && !stop_lifted && packet_kind(reply) != PKT_STOP) __builtin_trap();
  }
  require_terminated_name(s.server_peer_name);
  const int32_t start = s.server_start_state.load();
  if (start < START_NONE || start > START_CLIENT_CONFIRMED) __builtin_trap();
  const int32_t index = s.in_index.load();
  if (index != IN_RING_NONE && index != 0) __builtin_trap();
  s.server_connection.close(s.server_interrupting);
  return 0;
}

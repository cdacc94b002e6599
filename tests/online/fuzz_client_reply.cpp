// libFuzzer entry for the client's side of the link: one request sent, a hostile reply (and
// what follows it) received and acted on. Built by scripts/fuzz.sh. Byte 0 sets the
// client's request and song table, the rest is what the server sends.
#include "online/link_client.cpp"  // the reply handling is private to the client thread's file

#include "tests/online/fuzz_link_support.h"

namespace {

void set_one_song(bool present) {
  song_table[0] = SongEntry{};
  std::strcpy(song_table[0].name, "Song");
  std::strcpy(song_table[0].artist, "Band");
  song_count = present ? 1 : 0;
}

void require_terminated_message(const SongMessage& m) {
  if (m.title[MESSAGE_TEXT_SIZE - 1] || m.artist[MESSAGE_TEXT_SIZE - 1] || m.name[PLAYER_NAME_SIZE - 1])
    __builtin_trap();
}

// What the client sent: its request, whole and sealed, then at most one acknowledgement of a
// choice the song table holds.
void require_good_requests(const uint8_t* sent, size_t n, int32_t request) {
  const size_t size = request == REQUEST_STATE_RING ? STATE_RING_SIZE : SHORT_PACKET_SIZE;
  if (n != size && n != size + SHORT_PACKET_SIZE) __builtin_trap();
  if (!packet_sealed(sent, static_cast<int32_t>(size))) __builtin_trap();
  if (n == size) return;
  const uint8_t* ack = sent + size;
  if (packet_kind(ack) != PKT_CHOICE_ACK || !packet_sealed(ack, SHORT_PACKET_SIZE)) __builtin_trap();
  if (song_count != 1) __builtin_trap();
}

void require_words_in_range() {
  const int32_t request = s.client_request.load();
  if (request < REQUEST_IDLE || request > REQUEST_SONG_OVER) __builtin_trap();
  const int32_t index = s.in_index.load();
  if (index != IN_RING_NONE && index != 0) __builtin_trap();
  const int32_t queued = s.out_count.load();
  if (queued < 0 || queued > STATE_RING_RECORDS) __builtin_trap();
  require_terminated_name(s.client_peer_name);
  SongMessage m;
  s.client_start_message.load(&m);
  if (s.client_start_kind.load() == PKT_START && !song_message_options_valid(m)) __builtin_trap();
  require_terminated_message(m);
  s.announced_choice.load(&m);
  require_terminated_message(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 2 * STATE_RING_SIZE) return 0;
  const uint8_t setup = data[0];
  fresh_link_state();
  s.client_local_name.store("Client\0\0\0");
  const int32_t request = setup & 7;
  s.client_request = request;
  s.client_timeout = (setup >> 3) & 1 ? LINK_TIMEOUT_TICKS : LINK_TIMEOUT_OFF;
  set_one_song((setup >> 4) & 1);
  s.out_count = STATE_RING_RECORDS;  // a ring request goes at once
  s.partner_stopped = (setup >> 6) & 1;
  s.client_rx_ticks = 99;  // zeroed only by a reply that passes its checksum

  uint8_t reply[2 * STATE_RING_SIZE];
  const size_t n = size - 1;
  std::memcpy(reply, data + 1, n);
  const int32_t expected = request == REQUEST_SONG ? SONG_MESSAGE_SIZE : SHORT_PACKET_SIZE;
  if (n >= 4)
    seal_if_whole(reply, n, packet_kind(reply) == PKT_STATE_RING ? STATE_RING_SIZE : expected, (setup >> 5) & 1);

  FuzzConnection link;
  s.client_connection.handle = link.near;
  s.client_state = CLIENT_CONNECTED;
  link.peer_sends(reply, n);
  exchange_one_request();

  if (s.client_rx_ticks.load() == 0) {
    const int32_t got = packet_kind(reply) == PKT_STATE_RING ? STATE_RING_SIZE : expected;
    if (n < static_cast<size_t>(got) || !packet_sealed(reply, got)) __builtin_trap();
  }
  uint8_t sent[2 * STATE_RING_SIZE];
  require_good_requests(sent, link.peer_receives(sent, sizeof sent), request);
  require_words_in_range();
  s.client_connection.close(s.client_interrupting);
  return 0;
}

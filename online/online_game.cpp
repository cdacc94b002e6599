// The online operations: each sets or reads words of the link state; only net_send_choice waits.
#include "online/online_game.h"

#include <cstring>

#include "audio/song_tracks.h"
#include "online/link_state.h"

namespace {

// Runs a game over the link by setting and polling words of the shared state, while the network
// threads act on those words and write their answers back. The server side publishes song messages
// and steps server_start_state; the client side picks its next packet through client_request. The
// polled waits arm a time-out that net_tick counts down, and an expired one drops the connection
// for the owning thread to make again. A role's restart call clears old names, requests and
// time-outs, so it belongs before that role's waiting calls.
LinkState& s = link_state;

constexpr int32_t ACK_CHECKS = 50;
constexpr DWORD ACK_CHECK_MS = 10;

// net_server_wait_client's time-out step: an expired wait drops the connection and the
// listening socket, and the server thread listens again.
void server_wait_timeout_step() {
  int32_t t = s.server_timeout.load();
  if (t == LINK_TIMEOUT_OFF) {
    s.server_timeout = LINK_TIMEOUT_TICKS;
    return;
  }
  // The countdown stops at 1 and never reaches 0, so expired and off stay distinct: 250 becomes 1
  // after 249 ticks.
  if (t != LINK_TIMEOUT_EXPIRED) return;
  s.server_timeout = LINK_TIMEOUT_TICKS;
  // The exchange lowers the state and returns the old one in a single step, so the sockets are
  // interrupted only if one had been opened.
  if (s.server_state.exchange(SERVER_WINSOCK) >= SERVER_SOCKET) interrupt_server_sockets();
}

// Drops the client's connection so that its thread connects again.
void reconnect_client() {
  s.client_state = CLIENT_WINSOCK;
  interrupt_client_socket();
}

// Hands out the message with the given kind and its checksum.
void hand_out(SongMessage* message, uint16_t kind) {
  // The kind is written before sealing, and server_song_kind changes only after the matching bytes
  // are stored.
  message->kind = kind;
  seal_packet(message, SONG_MESSAGE_SIZE);
  s.server_song_message.store(message);
  s.server_song_kind = kind;
}

}  // namespace

void net_set_local_name(int32_t is_server, const char* name) {
  char cut[PLAYER_NAME_SIZE] = {};
  // At most nine characters are copied; the zeroed array supplies the terminator and clears the
  // rest of the field.
  for (int i = 0; i < PLAYER_NAME_SIZE - 1 && name[i]; ++i) cut[i] = name[i];
  (is_server ? s.server_local_name : s.client_local_name).store(cut);
}

void net_server_restart_wait() {
  loading_busy = 0;
  s.server_peer_name.clear();
  s.server_local_name.clear();
  s.out_count = 0;
  s.in_index = IN_RING_NONE;
  s.client_left = 0;
  s.server_timeout = LINK_TIMEOUT_OFF;
  s.server_stop_pending = 1;
  s.server_parking.waiting = 1;
}

void net_client_restart_wait() {
  loading_busy = 0;
  s.client_local_name.clear();
  s.client_peer_name.clear();
  clear_rings();
  s.client_timeout = LINK_TIMEOUT_OFF;
  s.partner_stopped = 0;
  s.client_request = REQUEST_IDLE;
  s.client_start_kind = PKT_IDLE;
  s.client_parking.waiting = 1;
}

int32_t net_server_wait_client() {
  server_wait_timeout_step();
  return s.server_stop_pending.load();
}

int32_t net_send_choice(SongMessage* message) {
  hand_out(message, PKT_CHOICE);
  // A running time-out keeps its count; one that is off or expired gets the full length again.
  if (s.server_timeout.load() < 2) s.server_timeout = LINK_TIMEOUT_TICKS;
  for (int32_t i = 0; i < ACK_CHECKS; ++i) {
    Sleep(ACK_CHECK_MS);
    if (s.server_song_kind.load() == PKT_CHOICE_ACK) return 1;
  }
  return 0;
}

void net_send_start(SongMessage* message) {
  hand_out(message, PKT_START);
  s.client_left = 0;
}

void net_withdraw_message() {
  s.client_left = 0;
  s.server_song_kind = PKT_IDLE;
}

int32_t net_client_wait_start(SongMessage* out) {
  int32_t t = s.client_timeout.load();
  if (t == LINK_TIMEOUT_OFF) {
    s.client_timeout = LINK_TIMEOUT_TICKS;
  } else if (t == LINK_TIMEOUT_EXPIRED) {
    s.client_timeout = LINK_TIMEOUT_TICKS;
    reconnect_client();
    s.client_request = REQUEST_SONG;
    return 0;
  }
  int32_t request = s.client_request.load();
  // While REQUEST_SONG stands, the client thread has not yet dealt with a reply, so a start
  // message is looked for only after it has moved the request on.
  if (request == REQUEST_STOP || request == REQUEST_SONG) return 0;
  if (s.client_start_kind.load() == PKT_START) {
    s.client_start_message.load(out);
    return 1;
  }
  s.client_request = REQUEST_SONG;
  return 0;
}

void net_announced_choice(SongMessage* out) { s.announced_choice.load(out); }

int32_t net_partner_gone(int32_t is_server) {
  return is_server ? s.client_left.load() : s.partner_stopped.load();
}

int32_t net_server_give_up() {
  s.server_stop_pending = 1;
  return 1;
}

void net_client_give_up() { s.client_request = REQUEST_QUIT; }

void net_server_reset_start() { s.server_start_state = START_NONE; }

int32_t net_server_ready() {
  if (s.server_timeout.load() == LINK_TIMEOUT_EXPIRED) {
    s.server_reset = 1;
    if (s.server_state.load() == SERVER_CONNECTED) interrupt_server_connection();
    s.server_start_state = START_SERVER_READY;
  }
  // Each exchange acts from one state only: START_NONE becomes START_SERVER_READY, and
  // START_CLIENT_CONFIRMED is taken back to START_NONE, so a confirmation is reported once.
  // START_GO_SENT passes through unchanged.
  int32_t none = START_NONE;
  s.server_start_state.compare_exchange_strong(none, START_SERVER_READY);
  int32_t confirmed = START_CLIENT_CONFIRMED;
  return s.server_start_state.compare_exchange_strong(confirmed, START_NONE) ? 1 : 0;
}

void net_client_announce_ready() { s.client_request = REQUEST_READY; }

int32_t net_client_started() {
  if (s.client_request.load() == REQUEST_STATE_RING) return 1;
  if (s.client_timeout.load() == LINK_TIMEOUT_EXPIRED) {
    s.client_timeout = LINK_TIMEOUT_OFF;
    reconnect_client();
    s.client_request = REQUEST_READY;
  }
  return 0;
}

void net_client_song_over() { s.client_request = REQUEST_SONG_OVER; }

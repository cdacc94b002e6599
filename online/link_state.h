// The link state the network threads, the online operations and the frame clock share, and the
// helpers they use on it: byte fields in shared words, time-outs, parking and socket closing.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "online/net_link.h"
#include "platform/os_sockets.h"
#include "platform/os_threads.h"

constexpr int32_t LINK_TIMEOUT_OFF = 0;
constexpr int32_t LINK_TIMEOUT_EXPIRED = 1;
constexpr int32_t LINK_TIMEOUT_TICKS = 250;  // 5 s of 20 ms ticks
constexpr int32_t LINK_ONLINE_TICKS = 60;    // 1.2 s
constexpr int32_t IN_RING_NONE = -1;         // in_index with no record to hand out
constexpr DWORD NETWORK_THREAD_STACK = 64 * 1024;

// server_state
constexpr int32_t SERVER_NO_WINSOCK = 0;
constexpr int32_t SERVER_WINSOCK = 1;
constexpr int32_t SERVER_SOCKET = 2;
constexpr int32_t SERVER_LISTENING = 3;
constexpr int32_t SERVER_CONNECTED = 4;
// client_state
constexpr int32_t CLIENT_NO_WINSOCK = 0;
constexpr int32_t CLIENT_WINSOCK = 1;
constexpr int32_t CLIENT_SOCKET = 2;
constexpr int32_t CLIENT_CONNECTED = 3;
// client_request: what the client sends next
constexpr int32_t REQUEST_IDLE = 0;
constexpr int32_t REQUEST_SONG = 1;
constexpr int32_t REQUEST_STATE_RING = 2;
constexpr int32_t REQUEST_READY = 3;
constexpr int32_t REQUEST_STOP = 4;
constexpr int32_t REQUEST_QUIT = 5;
constexpr int32_t REQUEST_HAVE_START = 6;
constexpr int32_t REQUEST_SONG_OVER = 7;
// server_start_state
constexpr int32_t START_NONE = 0;
constexpr int32_t START_SERVER_READY = 1;
constexpr int32_t START_GO_SENT = 2;
constexpr int32_t START_CLIENT_CONFIRMED = 3;

// A byte field shared between threads, held in 32-bit words so that no access is a data race.
// Stores come from one thread at a time; a load retries while a store is under way, so it
// never sees half of one value and half of another.
template <int N>
struct SharedBytes {
  static constexpr int WORDS = (N + 3) / 4;
  SharedWord serial{0};  // odd while a store is under way
  SharedWord words[WORDS]{};

  void store(const void* bytes);
  void load(void* bytes) const;
  void clear();
};

// A 256-byte state ring handed over by a count (out_count, in_index). The outgoing ring is
// filled a record at a time below out_count; the incoming ring is stored whole, and `serial`
// lets a record taken from it be checked against a store that came meanwhile.
struct SharedRing {
  SharedWord serial{0};  // odd while store_whole is under way
  SharedWord words[STATE_RING_SIZE / 4]{};
  void store(int32_t offset, const void* bytes, int32_t n);
  void load(int32_t offset, void* bytes, int32_t n) const;
  void store_whole(const void* bytes);
  void clear();
};

// One network thread's wake-up: the thread sets `waiting` and waits on `wake`; net_tick
// releases it. The semaphore holds at most one count.
struct ThreadParking {
  HANDLE thread = nullptr;  // main thread (first start of the role, shutdown)
  HANDLE wake = nullptr;    // main thread (first start of the role, shutdown)
  SharedWord waiting{0};    // the network thread when it parks; net_tick and the starts clear or set it
};

// A socket handle one network thread opens and closes; other threads only interrupt it.
// `interrupting` counts the threads between reading the handle and interrupting it, so the
// owner never closes a handle that might be interrupted after its number was reused. A
// Winsock handle is wider than the word but keeps to its low 32 bits; INVALID_SOCKET is -1.
struct OwnedSocket {
  SharedWord handle{static_cast<int32_t>(INVALID_SOCKET)};  // the owning network thread
  void interrupt(SharedWord& interrupting);
  void close(SharedWord& interrupting);  // owning thread only
};

struct LinkState {
  SharedWord server_state{SERVER_NO_WINSOCK};  // server thread; time-out steps set SERVER_WINSOCK
  SharedWord client_state{CLIENT_NO_WINSOCK};  // client thread; time-out steps set CLIENT_WINSOCK
  SharedWord client_request{REQUEST_IDLE};  // main thread and worker (operations); client thread (replies)
  SharedWord server_start_state{START_NONE};   // main thread (operations); server thread (replies)
  SharedWord server_stop_pending{0};           // main thread and worker (give-up); server thread (replies)
  SharedWord client_left{0};                   // server thread; main thread clears it
  SharedWord partner_stopped{0};               // client thread; main thread clears it
  SharedWord server_timeout{LINK_TIMEOUT_OFF}; // timer (counts down), server thread and main thread (arm)
  SharedWord client_timeout{LINK_TIMEOUT_OFF}; // timer (counts down), client thread and main thread (arm)
  SharedWord server_rx_ticks{0};               // timer (counts up); server thread zeroes it
  SharedWord client_rx_ticks{0};               // timer (counts up); client thread zeroes it
  SharedWord listen_port{DEFAULT_LINK_PORT};   // main thread
  SharedWord remote_port{DEFAULT_LINK_PORT};   // main thread
  SharedWord remote_ip{0};                     // main thread
  SharedBytes<PLAYER_NAME_SIZE> server_local_name;  // main thread
  SharedBytes<PLAYER_NAME_SIZE> client_local_name;  // main thread
  SharedBytes<PLAYER_NAME_SIZE> server_peer_name;   // server thread; main thread clears it
  SharedBytes<PLAYER_NAME_SIZE> client_peer_name;   // client thread; main thread clears it
  SharedBytes<SONG_MESSAGE_SIZE> server_song_message;   // main thread; its kind is server_song_kind
  SharedWord server_song_kind{PKT_IDLE};               // main thread (operations); server thread (ack, ring)
  SharedBytes<SONG_MESSAGE_SIZE> client_start_message;  // client thread; its kind is client_start_kind
  SharedWord client_start_kind{PKT_IDLE};              // client thread; main thread clears it
  SharedBytes<SONG_MESSAGE_SIZE> announced_choice;      // client thread
  SharedRing out_ring;  // main thread fills the slot at out_count; network thread sends and clears it
  SharedWord out_count{0};                     // main thread (queue); network thread (sent, stop, go)
  SharedRing in_ring;                          // network thread stores it whole; main thread clears the header
  SharedWord in_index{IN_RING_NONE};           // network thread (new ring); main thread (taken)
  SharedWord server_idle{1};                   // main thread
  SharedWord client_idle{1};                   // main thread
  SharedWord server_quit{0};                   // main thread (shutdown)
  SharedWord client_quit{0};                   // main thread (shutdown)
  SharedWord server_reset{0};                  // main thread requests; server thread clears it
  SharedWord client_reset{0};                  // main thread requests; client thread clears it
  OwnedSocket server_listening;                // server thread
  OwnedSocket server_connection;               // server thread
  OwnedSocket client_connection;               // client thread
  SharedWord server_interrupting{0};           // main thread, around interrupting the server's sockets
  SharedWord client_interrupting{0};           // main thread, around interrupting the client's socket
  ThreadParking server_parking;
  ThreadParking client_parking;
};

extern LinkState link_state;

// The network threads' bodies (created by net_start_server and net_start_client).
DWORD server_thread(void* unused);
DWORD client_thread(void* unused);

// Client thread: true when the song table holds the message's title and artist, which are then
// kept as the announced choice.
bool client_has_song(const SongMessage& message);

// Waits on the role's semaphore until net_tick (or a start or shutdown) releases it.
void park(ThreadParking& parking);
// Releases a parked thread once.
void unpark(ThreadParking& parking);

// A time-out of 2 or more is set back to its full length (a packet arrived in time).
void rearm_timeout(SharedWord& timeout);

// Interrupting a role's sockets from another thread: their blocked calls fail at once and the
// owning thread closes them on its next pass.
void interrupt_server_connection();
void interrupt_server_sockets();
void interrupt_client_socket();

// The rings emptied: nothing queued, nothing received.
void clear_rings();

// The time-out step of the state hand-over (both sides): an off time-out is armed; an
// expired one is re-armed and drops the connection, which the thread then makes again.
void state_timeout_step();

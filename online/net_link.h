// The TCP link between two copies of the game: its two network threads, their pacing, the
// link status and the hand-over of the game-state records.
#pragma once
#include <cstdint>

#include "online/link_packets.h"

constexpr uint16_t DEFAULT_LINK_PORT = 4298;
constexpr int32_t LINK_OFFLINE = 0;
constexpr int32_t LINK_ONLINE = 1;
constexpr int32_t LINK_BUSY = 2;

// Makes the server role active: the server thread (created on the first call) listens on the
// listening port and answers one client; the client role parks. 0, or -1 when the wake-up
// semaphore cannot be created; ends the program with status 1 when the thread cannot be.
int32_t net_start_server();
// The same for the client role, which connects to the remote address.
int32_t net_start_client();
// Stops both threads at program exit; returns once they have ended.
void net_shutdown();
// Called every 20 ms by the frame clock while the link is started and the game is online:
// advances the receive ticks and time-outs and wakes the given role's parked thread.
void net_tick(int32_t is_server);

// The listening port of the server role, and the address the client role connects to
// (IPv4, first octet most significant). Take effect at the next (re)connection.
void net_set_listen_port(uint16_t port);
void net_set_remote_address(uint32_t ip, uint16_t port);

// LINK_OFFLINE unless the side is connected; LINK_ONLINE when it received a valid packet
// within the last 60 ticks (1.2 s); else LINK_BUSY.
int32_t net_link_status(int32_t is_server);
// Copies the partner's name as last received, always zero-terminated.
void net_peer_name(int32_t is_server, char out[PLAYER_NAME_SIZE]);

// Queues this machine's 64-byte game-state record (opaque bytes) for the next outgoing ring;
// a fifth record before the ring is sent is dropped.
void net_queue_state(const uint8_t record[STATE_RECORD_SIZE]);
// Takes the next of the partner's records from the last ring received, or all zero bytes
// when none is left.
void net_next_state(uint8_t out[STATE_RECORD_SIZE]);

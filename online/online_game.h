// The online operations the screens, the play loop and the worker run a game through. They
// only set or read the link's words (no sockets) and return at once, except net_send_choice.
#pragma once
#include <cstdint>

#include "online/net_link.h"

// Hands the local player's name (10 bytes, cut and terminated) to the given role.
void net_set_local_name(int32_t is_server, const char* name);

// Server: prepares a new wait for the client (the first replies are stops again).
void net_server_restart_wait();
// Client: prepares a new wait for the server's start message.
void net_client_restart_wait();

// Server, every frame while waiting: non-zero until the client has joined.
int32_t net_server_wait_client();
// Server: hands out the message as the current choice and waits up to 500 ms for the client's
// acknowledgement. 1 when acknowledged, else 0. The message's kind and checksum are set.
int32_t net_send_choice(SongMessage* message);
// Server: hands out the message as the start message; no wait.
void net_send_start(SongMessage* message);
// Server: nothing is handed out any more.
void net_withdraw_message();

// Client, every frame while waiting: 1 with the server's start message copied to out, else 0.
int32_t net_client_wait_start(SongMessage* out);
// Client: copies the last choice the client could match to one of its songs (kind 0: none).
void net_announced_choice(SongMessage* out);

// Non-zero when the partner has left: the client went idle or quit (server), or the server
// stopped while the client was starting or playing (client).
int32_t net_partner_gone(int32_t is_server);
// Server: every reply becomes a stop until the client acknowledges it. Returns 1.
int32_t net_server_give_up();
// Client: the next request leaves the online game.
void net_client_give_up();

// The start handshake of the play loop.
void net_server_reset_start();
// Server, every frame: makes the server ready; 1 once the client has confirmed the go.
int32_t net_server_ready();
// Client, once: the next requests announce that the song is loaded.
void net_client_announce_ready();
// Client, every frame: 1 once the server said go.
int32_t net_client_started();
// Client, after the final state exchange.
void net_client_song_over();

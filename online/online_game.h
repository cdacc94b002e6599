// The online operations the play loop, the worker and the timer call. Until the TCP link exists
// they answer as a game with no partner: nothing to wait for, nobody gone.
#pragma once
#include <cstdint>

// Stops the network threads and closes the sockets (shutdown).
void net_shutdown();
void net_tick(int32_t is_server);
int32_t net_partner_gone(int32_t is_server);
int32_t net_server_give_up();
void net_client_give_up();
void net_client_announce_ready();
int32_t net_client_started();
void net_server_reset_start();
int32_t net_server_ready();
void net_client_song_over();
void net_withdraw_message();
void net_server_restart_wait();
void net_client_restart_wait();
// Sends this machine's player record, then applies the partner's.
void net_exchange_player_state();
// Clears the per-frame send and receive buffers.
void net_clear_state_buffers();

// The online operations of a game with no link: every wait is over at once and no partner leaves.
#include "online/online_game.h"

void net_shutdown() {}
void net_tick(int32_t) {}
int32_t net_partner_gone(int32_t) { return 0; }
int32_t net_server_give_up() { return 1; }
void net_client_give_up() {}
void net_client_announce_ready() {}
int32_t net_client_started() { return 1; }
void net_server_reset_start() {}
int32_t net_server_ready() { return 1; }
void net_client_song_over() {}
void net_withdraw_message() {}
void net_server_restart_wait() {}
void net_client_restart_wait() {}
void net_exchange_player_state() {}
void net_clear_state_buffers() {}

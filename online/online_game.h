// The online game operations the play side calls; without a link they answer "offline".
#pragma once
#include <cstdint>

// Non-zero when the partner of this machine (server 1, client 0) is gone.
int32_t net_partner_gone(int32_t is_server);
// Give up the running online game, as server or as client.
void net_server_give_up();
void net_client_give_up();

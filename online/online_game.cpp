// The online game operations, answering for a machine that has no link.
#include "online/online_game.h"

int32_t net_partner_gone(int32_t) { return 0; }
void net_server_give_up() {}
void net_client_give_up() {}

// Loopback helpers apart from the link's own headers: a free port, and a socket's sent segments.
#pragma once
#include <cstdint>

// A loopback port nothing listens on at the moment, or 0.
uint16_t free_loopback_port();
// Data segments the TCP socket has sent (the kernel's TCP_INFO); -1 when it gives none.
int64_t tcp_data_segments_out(int socket);

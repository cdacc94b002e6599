// A socket's sent segments, apart from the link's own headers.
#pragma once
#include <cstdint>

// Data segments the TCP socket has sent (the kernel's TCP_INFO); -1 when it gives none.
int64_t tcp_data_segments_out(int socket);

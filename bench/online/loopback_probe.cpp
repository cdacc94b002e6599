// The kernel's TCP_INFO struct, which glibc's header lacks in full.
#include "bench/online/loopback_probe.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int64_t tcp_data_segments_out(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
  return info.tcpi_data_segs_out;
}

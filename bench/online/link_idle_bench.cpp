// Two copies of the link, server in this process and client in a forked one, joined over
// loopback and left idle: the requests the client sends per second and the CPU the network
// threads of each side use, as a percentage of one core. The frame clock's 20 ms ticks that pace
// the threads come from each process's main thread, whose own time is left out.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <new>

#include "bench/online/loopback_probe.h"
#include "core/frame_clock.h"
#include "core/game_state.h"
#include "online/link_state.h"
#include "online/net_link.h"
#include "online/online_game.h"
#include "platform/os_threads.h"
#include "program/frame_tick.h"
#include "tests/support/loopback_port.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr int JOIN_LIMIT_MS = 10000;

using Clock = std::chrono::steady_clock;

struct SideFigures {
  double link_cpu_percent = -1;  // the process's time but its main thread's
  double requests_per_second = -1;  // client side only
};

double seconds_of(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double other_threads_seconds() {
  rusage all{}, main_thread{};
  getrusage(RUSAGE_SELF, &all);
  getrusage(RUSAGE_THREAD, &main_thread);
  return seconds_of(all.ru_utime) + seconds_of(all.ru_stime) - seconds_of(main_thread.ru_utime) -
         seconds_of(main_thread.ru_stime);
}

void start_role(int32_t is_server) {
  net_shutdown();
  link_state.~LinkState();
  new (&link_state) LinkState();
  session.link_started = 1;
  session.online = 1;
  session.is_server = is_server;
}

// Ticks every 20 ms, calling frame() after each tick as the screen's frame would, until
// frame() says done or the limit passes; false at the limit.
template <typename Frame>
bool tick_until(Frame frame, int limit_ms) {
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(limit_ms)) {
    frame_clock_tick(FRAME_INTERVAL_MS);
    if (frame()) return true;
    usleep(FRAME_INTERVAL_MS * 1000);
  }
  return false;
}

// Joined, then idle for `seconds`: the server shows its song list, the client its waiting
// dialog, which asks for the start each frame. The client also counts the requests it sends.
SideFigures measure_idle(int32_t is_server, double seconds) {
  SideFigures figures;
  SongMessage start{};
  const auto joined = [is_server] {
    return is_server ? net_server_wait_client() == 0 : net_link_status(0) == LINK_ONLINE;
  };
  const auto idle_frame = [is_server, &start] {
    if (!is_server) net_client_wait_start(&start);
    return false;
  };
  if (!tick_until([&] { return idle_frame() || joined(); }, JOIN_LIMIT_MS)) return figures;
  const int socket = static_cast<int>(
      (is_server ? link_state.server_connection : link_state.client_connection).handle.load());
  const int64_t segments_before = tcp_data_segments_out(socket);
  const double cpu_before = other_threads_seconds();
  const auto began = Clock::now();
  tick_until(idle_frame, static_cast<int>(seconds * 1000));
  const double wall = std::chrono::duration<double>(Clock::now() - began).count();
  figures.link_cpu_percent = 100.0 * (other_threads_seconds() - cpu_before) / wall;
  const int64_t segments_after = tcp_data_segments_out(socket);
  if (!is_server && segments_before >= 0 && segments_after >= segments_before)
    figures.requests_per_second = static_cast<double>(segments_after - segments_before) / wall;
  return figures;
}

[[noreturn]] void run_client(uint16_t port, double seconds, int result_pipe) {
  start_role(0);
  net_set_remote_address(LOOPBACK, port);
  net_start_client();
  net_set_local_name(0, "Client");
  SideFigures figures = measure_idle(0, seconds);
  (void)!write(result_pipe, &figures, sizeof figures);
  net_shutdown();
  _exit(0);
}

void BM_IdleConnectedLink(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  SideFigures server, client;
  for (auto _ : state) {
    const uint16_t port = free_loopback_port();
    int pipe_ends[2];
    if (port == 0 || pipe(pipe_ends) != 0) {
      state.SkipWithError("no loopback port");
      return;
    }
    // Forked before this process starts any thread of its own.
    const pid_t child = fork();
    if (child == 0) run_client(port, seconds, pipe_ends[1]);
    close(pipe_ends[1]);
    start_role(1);
    net_set_listen_port(port);
    net_start_server();
    net_set_local_name(1, "Server");
    server = measure_idle(1, seconds);
    if (read(pipe_ends[0], &client, sizeof client) != sizeof client) client = SideFigures{};
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    net_shutdown();
  }
  if (server.link_cpu_percent < 0 || client.requests_per_second < 0) {
    state.SkipWithError("the two sides did not join");
    return;
  }
  state.counters["requests_per_s"] = client.requests_per_second;
  state.counters["server_link_cpu_%"] = server.link_cpu_percent;
  state.counters["client_link_cpu_%"] = client.link_cpu_percent;
}
BENCHMARK(BM_IdleConnectedLink)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the server's share: its 5 ms wait before each reply, alone, for one second.
void BM_ReplyPacingWaits(benchmark::State& state) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const auto start = Clock::now();
    for (int i = 0; i < 200; ++i) Sleep(5);
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_THREAD, &after);
    cpu = seconds_of(after.ru_utime) + seconds_of(after.ru_stime) - seconds_of(before.ru_utime) -
          seconds_of(before.ru_stime);
  }
  state.counters["waits_cpu_%"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_ReplyPacingWaits)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

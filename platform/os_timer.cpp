// The periodic timer thread, paced by absolute deadlines on the system's timer clock.
#include "platform/os_timer.h"

#include <atomic>

#include "platform/os_threads.h"
#include "platform/timer_clock.h"

namespace {

constexpr DWORD TIMER_STACK_BYTES = 64 * 1024;
constexpr int64_t NS_PER_MS = 1000000;

std::atomic<int32_t> timer_running{0};  // set_periodic_timer's caller; the timer thread reads it
TimerCallback timer_callback = nullptr;  // written before the thread starts, read only by it
uint32_t timer_interval_ms = 0;          // the same
HANDLE timer_thread = nullptr;           // set_periodic_timer's caller

DWORD run_timer(void*) {
  timer_thread_starts();
  uint32_t interval = timer_interval_ms;
  int64_t deadline = timer_now_ns();
  while (interval != 0) {
    deadline += interval * NS_PER_MS;
    timer_sleep_until(deadline);
    if (!timer_running.load()) break;
    interval = timer_callback(interval);
    // Behind by more than an interval (a stalled machine): pace anew from now rather than
    // firing a burst of calls to catch up, as one late call stands for the missed ones.
    const int64_t now = timer_now_ns();
    if (now - deadline > interval * NS_PER_MS) deadline = now;
  }
  timer_thread_ends();
  return 0;
}

void stop_timer() {
  if (!timer_thread) return;
  timer_running = 0;
  WaitForSingleObject(timer_thread, INFINITE);
  CloseHandle(timer_thread);
  timer_thread = nullptr;
}

}  // namespace

int32_t set_periodic_timer(uint32_t interval_ms, TimerCallback callback) {
  stop_timer();
  if (interval_ms == 0 || !callback) return 0;
  timer_callback = callback;
  timer_interval_ms = interval_ms;
  timer_running = 1;
  timer_thread = CreateThread(TIMER_STACK_BYTES, run_timer, nullptr);
  if (timer_thread) return 0;
  timer_running = 0;
  return -1;
}

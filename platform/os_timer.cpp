// The periodic timer thread: clock_nanosleep to absolute CLOCK_MONOTONIC deadlines.
#include "platform/os_timer.h"

#include <time.h>

#include <atomic>
#include <cerrno>

#include "platform/os_threads.h"

namespace {

constexpr DWORD TIMER_STACK_BYTES = 64 * 1024;
constexpr int64_t NS_PER_MS = 1000000;

std::atomic<int32_t> timer_running{0};  // set_periodic_timer's caller; the timer thread reads it
TimerCallback timer_callback = nullptr;  // written before the thread starts, read only by it
uint32_t timer_interval_ms = 0;          // the same
HANDLE timer_thread = nullptr;           // set_periodic_timer's caller

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void sleep_until(int64_t deadline_ns) {
  const timespec t{static_cast<time_t>(deadline_ns / 1000000000LL), static_cast<long>(deadline_ns % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

DWORD run_timer(void*) {
  uint32_t interval = timer_interval_ms;
  int64_t deadline = now_ns();
  while (interval != 0) {
    deadline += interval * NS_PER_MS;
    sleep_until(deadline);
    if (!timer_running.load()) break;
    interval = timer_callback(interval);
    // Behind by more than an interval (a stalled machine): pace anew from now rather than
    // firing a burst of calls to catch up, as one late call stands for the missed ones.
    const int64_t now = now_ns();
    if (now - deadline > interval * NS_PER_MS) deadline = now;
  }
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

// The periodic timer thread on Windows: Sleep towards absolute deadlines on the performance
// counter, with the system timer at 1 ms while the timer runs.
#include "platform/os_timer.h"

#include <atomic>

#include "platform/os_threads.h"
// After windows.h, which it needs.
#include <mmsystem.h>

namespace {

constexpr DWORD TIMER_STACK_BYTES = 64 * 1024;

std::atomic<int32_t> timer_running{0};  // set_periodic_timer's caller; the timer thread reads it
TimerCallback timer_callback = nullptr;  // written before the thread starts, read only by it
uint32_t timer_interval_ms = 0;          // the same
HANDLE timer_thread = nullptr;           // set_periodic_timer's caller

// Microseconds on the performance counter.
int64_t now_us() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return count.QuadPart / frequency.QuadPart * 1000000 + count.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

void sleep_until(int64_t deadline_us) {
  for (int64_t left = deadline_us - now_us(); left > 0; left = deadline_us - now_us())
    Sleep(static_cast<DWORD>((left + 999) / 1000));
}

DWORD run_timer(void*) {
  timeBeginPeriod(1);
  uint32_t interval = timer_interval_ms;
  int64_t deadline = now_us();
  while (interval != 0) {
    deadline += interval * int64_t{1000};
    sleep_until(deadline);
    if (!timer_running.load()) break;
    interval = timer_callback(interval);
    // Behind by more than an interval: pace anew from now rather than fire a burst of calls.
    const int64_t now = now_us();
    if (now - deadline > interval * int64_t{1000}) deadline = now;
  }
  timeEndPeriod(1);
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

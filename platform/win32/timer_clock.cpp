// The timer's clock on Windows: Sleep towards absolute deadlines on the performance counter,
// with the system timer at 1 ms while the timer thread runs.
#include "platform/timer_clock.h"

#include "platform/os_threads.h"
// After windows.h, which it needs.
#include <mmsystem.h>

int64_t timer_now_ns() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return count.QuadPart / frequency.QuadPart * 1000000000LL +
         count.QuadPart % frequency.QuadPart * 1000000000LL / frequency.QuadPart;
}

void timer_sleep_until(int64_t deadline_ns) {
  for (int64_t left = deadline_ns - timer_now_ns(); left > 0; left = deadline_ns - timer_now_ns())
    Sleep(static_cast<DWORD>((left + 999999) / 1000000));
}

void timer_thread_starts() { timeBeginPeriod(1); }
void timer_thread_ends() { timeEndPeriod(1); }

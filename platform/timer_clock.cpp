// The timer's clock on Linux: clock_nanosleep to absolute CLOCK_MONOTONIC deadlines.
#include "platform/timer_clock.h"

#include <time.h>

#include <cerrno>

int64_t timer_now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void timer_sleep_until(int64_t deadline_ns) {
  const timespec t{static_cast<time_t>(deadline_ns / 1000000000LL), static_cast<long>(deadline_ns % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// clock_nanosleep keeps to the nanosecond: nothing to raise.
void timer_thread_starts() {}
void timer_thread_ends() {}

// The clock the periodic timer paces by, one per system: monotonic nanoseconds and a sleep to an
// absolute deadline on them.
#pragma once
#include <cstdint>

int64_t timer_now_ns();
void timer_sleep_until(int64_t deadline_ns);
// Called by the timer thread as it starts and as it ends: a system whose sleeps are coarse
// raises its timer resolution meanwhile.
void timer_thread_starts();
void timer_thread_ends();

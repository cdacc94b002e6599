// Our own periodic timer: one callback every interval on a thread of its own, paced by absolute
// deadlines. It stands in for SDL 1.2's timer, whose thread wakes every millisecond whether a
// timer is due or not (about 3 % of a core on a virtual machine, more than a menu frame costs).
#pragma once
#include <cstdint>

// Called on the timer thread with the current interval in ms; returns the next one (0 stops).
using TimerCallback = uint32_t (*)(uint32_t interval_ms);

// Starts calling callback every interval_ms; 0 or a null callback stops the timer. Stopping
// (or replacing) returns once the timer thread has ended, so no call runs after it. Returns 0,
// or -1 when the thread cannot be created. Not to be called from the callback itself.
int32_t set_periodic_timer(uint32_t interval_ms, TimerCallback callback);

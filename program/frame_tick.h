// The 20 ms frame clock's tick: paces the main thread, advances the song clock and wakes the
// online link.
#pragma once
#include <cstdint>

// The 20 ms timer callback (timer thread, platform/os_timer.h): paces the main thread and
// advances the song clock.
uint32_t frame_clock_tick(uint32_t interval);
